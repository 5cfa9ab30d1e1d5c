#include "driver/scene_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "driver/signals.h"

namespace huva {
namespace {

constexpr std::size_t SCENE_BUFFER_SIZE = 1 << 20;
constexpr int MAX_LINKS_FOLLOWED = 40;
constexpr std::string_view TEMPORARY_PATTERN = ".huva-XXXXXX";

std::string folderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string lastComponent(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file that `name` leads to through symbolic links, whether or not it
// exists; empty for a loop of links.
std::string finalTarget(const std::string& name) {
  std::string path = name;
  for (int i = 0; i < MAX_LINKS_FOLLOWED; ++i) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    char link[PATH_MAX];
    ssize_t length = ::readlink(path.c_str(), link, sizeof link);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof link) return "";
    std::string target(link, static_cast<std::size_t>(length));
    if (target.empty()) return "";
    path = target[0] == '/' ? target : folderOf(path) + "/" + target;
  }
  return "";
}

// Whether opening `path` to create it could succeed, as far as its name
// tells; the folder is tried when the temporary file is made in it.
bool isCreatableName(const std::string& path) {
  std::string last = lastComponent(path);
  return !last.empty() && last != "." && last != ".." && last.size() <= NAME_MAX &&
         path.size() < PATH_MAX;
}

int openForWriting(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

mode_t currentUmask() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

}  // namespace

SceneFile::~SceneFile() {
  if (!done_) abandon();
}

bool SceneFile::createTemporary(const std::string& folder, mode_t mode) {
  std::string pattern = folder + "/" + std::string(TEMPORARY_PATTERN);
  int fd;
  {
    TerminationBlocked blocked;
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return false;
    removeOnTermination(pattern.c_str());
  }
  temporary_ = pattern;
  if (::fchmod(fd, mode) != 0) {
    ::close(fd);
    removeTemporary();
    return false;
  }
  stream_.emplace(fd, SCENE_BUFFER_SIZE, true);
  return true;
}

void SceneFile::removeTemporary() {
  if (temporary_.empty()) return;
  TerminationBlocked blocked;
  ::unlink(temporary_.c_str());
  forgetRemovalOnTermination();
  temporary_.clear();
}

bool SceneFile::open(const std::string& name) {
  target_ = finalTarget(name);
  if (target_.empty()) return false;
  struct stat status {};
  if (::stat(target_.c_str(), &status) != 0) {
    // A new file: it gets the permission bits an open would give it.
    return isCreatableName(target_) && createTemporary(folderOf(target_), 0666 & ~currentUmask());
  }
  // What an open for writing refuses, a rename must not replace.
  int fd = openForWriting(target_);
  if (fd < 0) return false;
  if (S_ISREG(status.st_mode)) {
    if (createTemporary(folderOf(target_), status.st_mode & 07777)) {
      ::close(fd);
      // Best effort: as root the scene keeps the owner of the file it replaces.
      if (status.st_uid != ::geteuid() || status.st_gid != ::getegid()) {
        if (::fchown(stream_->descriptor(), status.st_uid, status.st_gid) == 0) {
          ::fchmod(stream_->descriptor(), status.st_mode & 07777);
        }
      }
      return true;
    }
    regular_ = true;
  }
  // A device, a FIFO, or a file in a folder that takes no new file.
  inPlace_ = true;
  stream_.emplace(fd, SCENE_BUFFER_SIZE, true);
  return true;
}

bool SceneFile::begin() {
  if (!inPlace_ || !regular_) return true;
  return ::ftruncate(stream_->descriptor(), 0) == 0;
}

bool SceneFile::commit() {
  done_ = true;
  bool written = stream_->close();
  if (inPlace_) return written;
  if (!written || ::rename(temporary_.c_str(), target_.c_str()) != 0) {
    removeTemporary();
    return false;
  }
  forgetRemovalOnTermination();
  temporary_.clear();
  return true;
}

void SceneFile::abandon() {
  done_ = true;
  if (stream_) stream_->discard();
  removeTemporary();
}

}  // namespace huva
