#include "driver/scene_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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

bool isSameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A pipe, socket or terminal reached by a name: opened again through it
// (the kernel's /proc/self/fd links lead to the very pipe). A socket cannot
// be opened by a name: a standard stream that is that socket is written to.
int openStream(const std::string& name, const struct stat& status) {
  int fd = openForWriting(name);
  if (fd >= 0 || !S_ISSOCK(status.st_mode)) return fd;
  for (int standard = 0; standard <= 2; ++standard) {
    struct stat stream {};
    if (::fstat(standard, &stream) == 0 && isSameFile(stream, status)) {
      return ::fcntl(standard, F_DUPFD_CLOEXEC, 3);
    }
  }
  return -1;
}

// Whether the process may rename over another user's file in a sticky
// folder (CAP_FOWNER, which root has unless it was dropped).
bool mayOverrideStickyFolders() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (::syscall(SYS_capget, &header, data) != 0) return ::geteuid() == 0;
  return (data[CAP_TO_INDEX(CAP_FOWNER)].effective & CAP_TO_MASK(CAP_FOWNER)) != 0;
}

// Whether a rename over the existing file `target` is bound to fail while
// the file itself may be written: it is a mount point of its own (a bind
// mount; rename gives EBUSY), or it belongs to another user in a sticky
// folder that is not the user's (EPERM).
bool renameIsRefused(const std::string& target, const struct stat& file) {
  struct stat folder {};
  if (::stat(folderOf(target).c_str(), &folder) != 0) return false;
  struct statx extended {};
  if (::statx(AT_FDCWD, target.c_str(), 0, STATX_BASIC_STATS, &extended) == 0 &&
      (extended.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0) {
    if ((extended.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0) return true;
  } else if (file.st_dev != folder.st_dev) {
    return true;
  }
  const uid_t user = ::geteuid();
  return (folder.st_mode & S_ISVTX) != 0 && file.st_uid != user && folder.st_uid != user &&
         !mayOverrideStickyFolders();
}

// The errors of making a new file that come from the folder's permissions
// or its mount, not from a lack of room, descriptors or quota.
bool isRefusalOfTheFolder(int error) { return error == EACCES || error == EPERM || error == EROFS; }

}  // namespace

SceneFile::~SceneFile() {
  if (!done_) abandon();
}

SceneFile::Made SceneFile::createTemporary(const std::string& folder, mode_t mode) {
  std::string pattern = folder + "/" + std::string(TEMPORARY_PATTERN);
  int fd;
  {
    TerminationBlocked blocked;
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return isRefusalOfTheFolder(errno) ? Made::FOLDER_REFUSES : Made::FAILED;
    removeOnTermination(pattern.c_str());
  }
  temporary_ = pattern;
  if (::fchmod(fd, mode) != 0) {
    ::close(fd);
    removeTemporary();
    return Made::FAILED;
  }
  stream_.emplace(fd, SCENE_BUFFER_SIZE, true);
  stream_->allowPlacing();
  return Made::MADE;
}

void SceneFile::removeTemporary() {
  if (temporary_.empty()) return;
  TerminationBlocked blocked;
  ::unlink(temporary_.c_str());
  forgetRemovalOnTermination();
  temporary_.clear();
}

bool SceneFile::open(const std::string& name) {
  // A pipe, socket, terminal, device or FIFO, however it is reached (the
  // kernel follows every link, /dev/stdout's too): written in place.
  struct stat reached {};
  if (::stat(name.c_str(), &reached) == 0 && !S_ISREG(reached.st_mode) &&
      !S_ISDIR(reached.st_mode)) {
    int fd = openStream(name, reached);
    if (fd < 0) return false;
    target_ = name;
    return writeInPlace(fd, false);
  }

  target_ = finalTarget(name);
  if (target_.empty()) return false;
  struct stat status {};
  if (::stat(target_.c_str(), &status) != 0) {
    // A new file: it gets the permission bits an open would give it.
    return isCreatableName(target_) &&
           createTemporary(folderOf(target_), 0666 & ~currentUmask()) == Made::MADE;
  }
  // What an open for writing refuses, a rename must not replace.
  int fd = openForWriting(target_);
  if (fd < 0) return false;
  if (!S_ISREG(status.st_mode)) return writeInPlace(fd, false);
  // A file the rename could not replace, though it may be written.
  if (renameIsRefused(target_, status)) return writeInPlace(fd, true);
  switch (createTemporary(folderOf(target_), status.st_mode & 07777)) {
    case Made::MADE:
      break;
    case Made::FOLDER_REFUSES:
      // The folder takes no new file: the one case of a regular file
      // written in place. Any other failure (no room, no inode, no
      // descriptor, a quota) is an error, and the file stays as it is.
      return writeInPlace(fd, true);
    case Made::FAILED:
      ::close(fd);
      return false;
  }
  ::close(fd);
  // Best effort: as root the scene keeps the owner of the file it replaces.
  if (status.st_uid != ::geteuid() || status.st_gid != ::getegid()) {
    if (::fchown(stream_->descriptor(), status.st_uid, status.st_gid) == 0) {
      ::fchmod(stream_->descriptor(), status.st_mode & 07777);
    }
  }
  return true;
}

bool SceneFile::writeInPlace(int fd, bool regular) {
  inPlace_ = true;
  regular_ = regular;
  stream_.emplace(fd, SCENE_BUFFER_SIZE, true);
  struct stat scene {};
  struct stat output {};
  if (::fstat(fd, &scene) == 0 && ::fstat(1, &output) == 0 && isSameFile(scene, output)) {
    // Devices that take bytes and keep none (/dev/null) mix nothing.
    sharesStandardOutput_ = !S_ISCHR(scene.st_mode) || ::isatty(fd) == 1;
  }
  return true;
}

bool SceneFile::begin() {
  if (!inPlace_ || !regular_) return true;
  // Emptied just before the first byte of the scene: a model refused after
  // its measuring pass, like a faulty input, leaves the file as it was.
  const int fd = stream_->descriptor();
  stream_->startBeforeFirstByte([fd] { return ::ftruncate(fd, 0) == 0; });
  return true;
}

bool SceneFile::commit() {
  done_ = true;
  bool written = stream_->close();
  if (inPlace_) {
    if (written) markRunDone();
    return written;
  }
  {
    // The rename and the record that the run is done go together: a
    // terminating signal from here on finds the new scene in place and
    // ends the process with status 0.
    TerminationBlocked blocked;
    if (!written || ::rename(temporary_.c_str(), target_.c_str()) != 0) {
      ::unlink(temporary_.c_str());
      forgetRemovalOnTermination();
      temporary_.clear();
      return false;
    }
    forgetRemovalOnTermination();
    markRunDone();
  }
  temporary_.clear();
  return true;
}

void SceneFile::abandon() {
  done_ = true;
  if (stream_) stream_->discard();
  removeTemporary();
}

}  // namespace huva
