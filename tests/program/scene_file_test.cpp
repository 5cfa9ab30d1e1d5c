// The built program and where its scene goes: a new file beside the final
// target, renamed over it, with the permission bits an open would give or
// the old file had; a symbolic link kept; devices, FIFOs and files in
// folders the user may not write written in place; and a run ended by a
// signal leaving the old scene and no temporary file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "case_names.h"
#include "console_texts.h"
#include "folder_snapshot.h"
#include "launch.h"
#include "run_program.h"
#include "subprocess.h"

namespace fs = std::filesystem;
namespace text = huva::testing::console;
using huva::testing::Ended;
using huva::testing::Launch;
using huva::testing::launchIn;
using huva::testing::nameOfCase;
using huva::testing::readFile;
using huva::testing::runHuvaIn;
using huva::testing::Running;
using huva::testing::runShell;
using huva::testing::snapshot;
using huva::testing::TempDir;
using huva::testing::writeFile;

namespace {

const std::string OLD_SCENE = "// the last good scene\n";
const std::string TWO_DOTS = "1 2 3 4\n5 6 7 8\n";
const std::string FAULTY_DOTS = "1 2 3 4\nabc\n";

std::string dotLines(int count) {
  std::string lines;
  for (int i = 0; i < count; ++i) lines += std::to_string(i) + " 0 0 1\n";
  return lines;
}

// The scene of the two dots, as a plain run writes it to a new file.
std::string sceneOfTwoDots() {
  TempDir work;
  writeFile(work.path() / "HUVA.HUV", TWO_DOTS);
  EXPECT_EQ(0, runHuvaIn(work.path(), {"/^"}).status);
  return readFile(work.path() / "HUVA.POV");
}

std::string quietSuccess(const std::string& output, int dots) {
  return text::testing("HUVA.HUV") + text::labels(dots) + text::PASSED + text::generating(output) +
         text::quietChain(dots) + text::THANKS;
}

std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

mode_t modeOf(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(0, ::lstat(path.c_str(), &status)) << path;
  return status.st_mode;
}

ino_t inodeOf(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(0, ::stat(path.c_str(), &status)) << path;
  return status.st_ino;
}

bool makeDevice(const fs::path& path, unsigned minor) {
  return ::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, minor)) == 0;
}

constexpr uid_t NOBODY = 65534;

std::string quotedForShell(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs `script` with sh in the folder `dir`, the built program as $0 and
// the folder as $1; returns sh's exit status, or -1.
int shell(const fs::path& dir, const std::string& script) {
  return runShell("cd " + quotedForShell(dir.string()) + " && sh -c " + quotedForShell(script) +
                  " " + quotedForShell(HUVA_BINARY) + " " + quotedForShell(dir.string()))
      .status;
}

// Whether this process may make mount namespaces of its own (root, and a
// kernel and container that allow it).
bool canMountPrivately() {
  return ::geteuid() == 0 && runShell("unshare -m true >/dev/null 2>&1").status == 0;
}

// What the scripts below exit with when their mount is not allowed.
constexpr int CANNOT_MOUNT = 99;

// A dot beyond float32: every mesh form refuses it after its measuring pass.
const std::string FAR_DOT = "1e39 0 0 1\n";

// ---------------------------------------------------------------- permission bits

TEST(PermissionBits, AReplacedSceneKeepsThoseOfTheOldOne) {
  for (mode_t mode : {0600, 0640, 0604, 0755}) {
    TempDir work;
    writeFile(work.path() / "HUVA.HUV", TWO_DOTS);
    writeFile(work.path() / "scene.pov", OLD_SCENE);
    ::chmod((work.path() / "scene.pov").c_str(), mode);
    const ino_t oldInode = inodeOf(work.path() / "scene.pov");

    Launch launch;
    launch.args = {"/^", "/o", "scene.pov"};
    launch.umask = 077;  // the old bits count, not the umask
    Ended run = launchIn(work.path(), launch);

    EXPECT_EQ(0, run.status);
    EXPECT_EQ(quietSuccess("scene.pov", 2), run.output);
    EXPECT_EQ(sceneOfTwoDots(), readFile(work.path() / "scene.pov"));
    EXPECT_EQ(S_IFREG | mode, modeOf(work.path() / "scene.pov")) << std::oct << mode;
    // Replaced, not rewritten: a hard link to the old file keeps the old scene.
    EXPECT_NE(oldInode, inodeOf(work.path() / "scene.pov"));
    EXPECT_EQ((std::set<std::string>{"HUVA.HUV", "scene.pov"}), namesIn(work.path()));
  }
}

TEST(PermissionBits, ANewSceneGetsThoseOfTheUmask) {
  for (mode_t mask : {022, 027, 077, 0}) {
    TempDir work;
    writeFile(work.path() / "HUVA.HUV", TWO_DOTS);
    Launch launch;
    launch.args = {"/^", "/o", "scene.pov"};
    launch.umask = mask;
    Ended run = launchIn(work.path(), launch);

    EXPECT_EQ(0, run.status);
    EXPECT_EQ(S_IFREG | (0666 & ~mask), modeOf(work.path() / "scene.pov")) << std::oct << mask;
  }
}

TEST(HardLink, TheOtherNameKeepsTheOldScene) {
  TempDir work;
  writeFile(work.path() / "HUVA.HUV", TWO_DOTS);
  writeFile(work.path() / "scene.pov", OLD_SCENE);
  fs::create_hard_link(work.path() / "scene.pov", work.path() / "other.pov");
  ASSERT_EQ(0, runHuvaIn(work.path(), {"/^", "/o", "scene.pov"}).status);
  EXPECT_EQ(sceneOfTwoDots(), readFile(work.path() / "scene.pov"));
  EXPECT_EQ(OLD_SCENE, readFile(work.path() / "other.pov"));
}

// ---------------------------------------------------------------- symbolic links

// The link stays a link and leads to the new scene, which replaced its
// target in the target's own folder; a faulty file leaves both alone.
TEST(SymbolicLink, KeepsPointingAtTheNewScene) {
  TempDir work;
  writeFile(work.path() / "HUVA.HUV", TWO_DOTS);
  fs::create_directory(work.path() / "scenes");
  writeFile(work.path() / "scenes" / "real.pov", OLD_SCENE);
  ::chmod((work.path() / "scenes" / "real.pov").c_str(), 0640);
  fs::create_symlink("scenes/real.pov", work.path() / "link.pov");
  fs::create_symlink("link.pov", work.path() / "link2.pov");  // a link to the link

  Ended run = launchIn(work.path(), {.args = {"/^", "/o", "link2.pov"}});

  EXPECT_EQ(0, run.status);
  EXPECT_EQ(quietSuccess("link2.pov", 2), run.output);
  EXPECT_EQ("scenes/real.pov", fs::read_symlink(work.path() / "link.pov").string());
  EXPECT_EQ("link.pov", fs::read_symlink(work.path() / "link2.pov").string());
  EXPECT_EQ(sceneOfTwoDots(), readFile(work.path() / "scenes" / "real.pov"));
  EXPECT_EQ(S_IFREG | 0640, modeOf(work.path() / "scenes" / "real.pov"));
  EXPECT_EQ((std::set<std::string>{"real.pov"}), namesIn(work.path() / "scenes"));
  EXPECT_EQ((std::set<std::string>{"HUVA.HUV", "link.pov", "link2.pov", "scenes"}),
            namesIn(work.path()));

  writeFile(work.path() / "HUVA.HUV", FAULTY_DOTS);
  const auto before = snapshot(work.path());
  EXPECT_EQ(1, launchIn(work.path(), {.args = {"/^", "/o", "link.pov"}}).status);
  EXPECT_EQ(before, snapshot(work.path()));
}

TEST(SymbolicLink, ALoopOfLinksCannotBeOpened) {
  TempDir work;
  writeFile(work.path() / "HUVA.HUV", TWO_DOTS);
  fs::create_symlink("b.pov", work.path() / "a.pov");
  fs::create_symlink("a.pov", work.path() / "b.pov");
  Ended run = launchIn(work.path(), {.args = {"/^", "/o", "a.pov"}});
  EXPECT_EQ(1, run.status);
  EXPECT_EQ(text::CANNOT_OPEN_OUTPUT, run.output);
  EXPECT_EQ((std::set<std::string>{"HUVA.HUV", "a.pov", "b.pov"}), namesIn(work.path()));
  EXPECT_EQ("b.pov", fs::read_symlink(work.path() / "a.pov").string());
}

// ---------------------------------------------------------------- in place

// Devices of the test's own folder (never the machine's), so that a run
// that wrongly replaced its output could do no harm.
TEST(InPlace, ANullDeviceTakesTheSceneAndStaysADevice) {
  TempDir work;
  if (!makeDevice(work.path() / "null", 3)) GTEST_SKIP() << "cannot make a device (needs root)";
  writeFile(work.path() / "HUVA.HUV", TWO_DOTS);
  Ended run = launchIn(work.path(), {.args = {"/^", "/o", "null"}});
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(quietSuccess("null", 2), run.output);
  EXPECT_TRUE(S_ISCHR(modeOf(work.path() / "null")));
  EXPECT_EQ((std::set<std::string>{"HUVA.HUV", "null"}), namesIn(work.path()));
}

TEST(InPlace, AFaultyFileLeavesTheDevicesAlone) {
  TempDir work;
  if (!makeDevice(work.path() / "null", 3) || !makeDevice(work.path() / "full", 7)) {
    GTEST_SKIP() << "cannot make a device (needs root)";
  }
  writeFile(work.path() / "HUVA.HUV", FAULTY_DOTS);
  for (const char* device : {"null", "full"}) {
    Ended run = launchIn(work.path(), {.args = {"/^", "/o", device}});
    EXPECT_EQ(1, run.status) << device;
    EXPECT_TRUE(S_ISCHR(modeOf(work.path() / device))) << device;
  }
  EXPECT_EQ((std::set<std::string>{"HUVA.HUV", "full", "null"}), namesIn(work.path()));
}

// The reader takes a little and goes: SIGPIPE is ignored, so the writes
// fail and the run reports it, instead of dying by the signal.
TEST(InPlace, AFifoWhoseReaderQuitsIsAWriteError) {
  TempDir work;
  ASSERT_EQ(0, ::mkfifo((work.path() / "pipe").c_str(), 0644));
  writeFile(work.path() / "HUVA.HUV", dotLines(20000));
  std::thread reader([&] {
    int fd = ::open((work.path() / "pipe").c_str(), O_RDONLY | O_CLOEXEC);
    char some[100];
    if (fd >= 0) {
      ssize_t ignored = ::read(fd, some, sizeof some);
      (void)ignored;
      ::close(fd);
    }
  });
  Ended run = launchIn(work.path(), {.args = {"/^", "/o", "pipe"}});
  reader.join();

  EXPECT_EQ(0, run.signal);
  EXPECT_EQ(1, run.status);
  EXPECT_EQ(text::testing("HUVA.HUV") + text::labels(20000) + text::PASSED +
                text::generating("pipe") + text::quietChain(20000) + text::WRITE_ERROR,
            run.output);
  EXPECT_EQ((std::set<std::string>{"HUVA.HUV", "pipe"}), namesIn(work.path()));
}

// A folder the user may not write, with a scene file the user may write:
// no temporary file can be made there, so the scene is written into the
// file itself, which a faulty dot file still leaves as it was.
TEST(InPlace, AWritableFileInAFolderThatIsNot) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  TempDir work;
  ::chmod(work.path().c_str(), 0755);
  writeFile(work.path() / "HUVA.HUV", FAULTY_DOTS);
  writeFile(work.path() / "scene.pov", OLD_SCENE);
  ::chmod((work.path() / "scene.pov").c_str(), 0666);
  const ino_t inode = inodeOf(work.path() / "scene.pov");

  Ended faulty = launchIn(work.path(), {.args = {"/^", "/o", "scene.pov"}, .user = NOBODY});
  EXPECT_EQ(1, faulty.status);
  EXPECT_EQ(OLD_SCENE, readFile(work.path() / "scene.pov"));

  writeFile(work.path() / "HUVA.HUV", TWO_DOTS);
  Ended run = launchIn(work.path(), {.args = {"/^", "/o", "scene.pov"}, .user = NOBODY});
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(quietSuccess("scene.pov", 2), run.output);
  EXPECT_EQ(sceneOfTwoDots(), readFile(work.path() / "scene.pov"));
  EXPECT_EQ(inode, inodeOf(work.path() / "scene.pov"));
  EXPECT_EQ((std::set<std::string>{"HUVA.HUV", "scene.pov"}), namesIn(work.path()));

  // A new file there cannot be made at all.
  Ended refused = launchIn(work.path(), {.args = {"/^", "/o", "new.pov"}, .user = NOBODY});
  EXPECT_EQ(1, refused.status);
  EXPECT_EQ(text::CANNOT_OPEN_OUTPUT, refused.output);
  EXPECT_FALSE(fs::exists(work.path() / "new.pov"));
}

// What an open for writing refuses, the rename must not replace.
TEST(InPlace, AFileTheUserMayNotWriteIsRefusedAsBefore) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  TempDir work;
  ::chmod(work.path().c_str(), 0777);
  writeFile(work.path() / "HUVA.HUV", TWO_DOTS);
  writeFile(work.path() / "scene.pov", OLD_SCENE);
  ::chmod((work.path() / "scene.pov").c_str(), 0444);
  const auto before = snapshot(work.path());

  Ended run = launchIn(work.path(), {.args = {"/^", "/o", "scene.pov"}, .user = NOBODY});
  EXPECT_EQ(1, run.status);
  EXPECT_EQ(text::CANNOT_OPEN_OUTPUT, run.output);
  EXPECT_EQ(before, snapshot(work.path()));
}

// A mesh refused for its limits after the measuring pass leaves the file
// written in place as it was: it is emptied only before the first byte.
TEST(InPlace, AMeshRefusedForItsLimitsLeavesTheFileAlone) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  for (const char* name : {"out.glb", "out.ply", "out.stl"}) {
    SCOPED_TRACE(name);
    TempDir work;
    ::chmod(work.path().c_str(), 0755);
    writeFile(work.path() / "HUVA.HUV", FAR_DOT);
    writeFile(work.path() / name, OLD_SCENE);
    ::chmod((work.path() / name).c_str(), 0666);
    const auto before = snapshot(work.path());

    Ended run = launchIn(work.path(), {.args = {"/^", "/o", name}, .user = NOBODY});
    EXPECT_EQ(1, run.status);
    EXPECT_NE(std::string::npos, run.output.find("\nSorry, the mesh reaches coordinates beyond"))
        << run.output;
    EXPECT_EQ(before, snapshot(work.path()));
  }
}

// A folder that refuses new files by its mount (EROFS) or permissions
// (EACCES, EPERM) is the in-place case: the file keeps its inode and holds
// exactly the scene a plain run writes, however much longer the old one
// was, for the text forms and the meshes that write a later part at its
// place.
TEST(InPlace, AFolderThatRefusesNewFilesByItsPermissionsOrMount) {
  const std::string longOld(1 << 20, 'x');
  for (const char* name : {"scene.pov", "scene.ply", "scene.glb"}) {
    TempDir plain;
    writeFile(plain.path() / "HUVA.HUV", dotLines(300));
    ASSERT_EQ(0, launchIn(plain.path(), {.args = {"/^", "/o", name}}).status);
    const std::string expected = readFile(plain.path() / name);
    ASSERT_LT(expected.size(), longOld.size());
    for (const char* error : {"EROFS", "EACCES", "EPERM"}) {
      SCOPED_TRACE(std::string(name) + " " + error);
      TempDir work;
      writeFile(work.path() / "HUVA.HUV", dotLines(300));
      writeFile(work.path() / name, longOld);
      const ino_t inode = inodeOf(work.path() / name);
      Ended run =
          launchIn(work.path(), {.args = {"/^", "/o", name},
                                 .environment = {std::string("LD_PRELOAD=") + HUVA_FAULT_SHIM,
                                                 std::string("HUVA_SHIM_MKOSTEMP=") + error,
                                                 "ASAN_OPTIONS=verify_asan_link_order=0"}});
      EXPECT_EQ(0, run.status);
      EXPECT_EQ(quietSuccess(name, 300), run.output);
      EXPECT_TRUE(expected == readFile(work.path() / name)) << "not the plain run's scene";
      EXPECT_EQ(inode, inodeOf(work.path() / name));
    }
  }
}

// A file system that maps no file or sets no file's length: the threaded
// scene is written at the descriptor as ever, with the same bytes.
TEST(TemporaryFile, AFileSystemThatMapsOrTruncatesNothingIsWrittenAsEver) {
  TempDir plain;
  writeFile(plain.path() / "HUVA.HUV", dotLines(20000));
  ASSERT_EQ(0, launchIn(plain.path(), {.args = {"/^", "/o", "scene.pov", "--threads", "1"}}).status);
  const std::string expected = readFile(plain.path() / "scene.pov");
  for (const char* fault : {"HUVA_SHIM_MMAP=ENODEV", "HUVA_SHIM_MMAP=EACCES",
                            "HUVA_SHIM_FTRUNCATE=EPERM", "HUVA_SHIM_FTRUNCATE=EINVAL"}) {
    for (const char* threads : {"2", "8"}) {
      SCOPED_TRACE(std::string(fault) + ", " + threads + " threads");
      TempDir work;
      writeFile(work.path() / "HUVA.HUV", dotLines(20000));
      Ended run = launchIn(work.path(),
                           {.args = {"/^", "/o", "scene.pov", "--threads", threads},
                            .environment = {std::string("LD_PRELOAD=") + HUVA_FAULT_SHIM, fault,
                                            "ASAN_OPTIONS=verify_asan_link_order=0"}});
      EXPECT_EQ(0, run.status);
      EXPECT_EQ(quietSuccess("scene.pov", 20000), run.output);
      EXPECT_TRUE(expected == readFile(work.path() / "scene.pov")) << "not the plain run's scene";
      EXPECT_EQ((std::set<std::string>{"HUVA.HUV", "scene.pov"}), namesIn(work.path()));
    }
  }
}

// Too few descriptors for the temporary file (ulimit -n 5: the standard
// streams, the input, the output): an output error, not a write in place,
// and the old file is as it was.
TEST(NoTemporaryFile, TooFewDescriptorsIsAnOutputError) {
#ifdef HUVA_SANITIZED
  // (The shim's EMFILE case of nothing_lost_test.cpp runs there instead.)
  GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own under ulimit -n 5";
#endif
  TempDir work;
  writeFile(work.path() / "far.huv", FAR_DOT);
  writeFile(work.path() / "o.glb", OLD_SCENE);
  const auto before = snapshot(work.path());
  TempDir captured;
  const int status = shell(work.path(), "(ulimit -n 5; exec \"$0\" /^ /i far.huv /o o.glb) > " +
                                            quotedForShell((captured.path() / "console").string()));
  EXPECT_EQ(1, status);
  EXPECT_EQ(text::CANNOT_OPEN_OUTPUT, readFile(captured.path() / "console"));
  EXPECT_EQ(before, snapshot(work.path()));
}

// No free inode on the output's file system (a tmpfs of four inodes): the
// output error, status 1, the old file untouched, nothing left there.
TEST(NoTemporaryFile, NoFreeInodeIsAnOutputError) {
  if (!canMountPrivately()) GTEST_SKIP() << "needs root and mount namespaces (unshare -m)";
  TempDir work;
  writeFile(work.path() / "far.huv", FAR_DOT);
  writeFile(work.path() / "two.huv", TWO_DOTS);
  fs::create_directory(work.path() / "full");
  // In a mount namespace of its own: the tmpfs, its old scenes and files
  // that take its last inodes; each run's console, status and what the
  // folder then holds are kept outside it.
  const int status = shell(work.path(), R"(exec unshare -m sh -c '
    mount -t tmpfs -o size=1m,nr_inodes=4 none full || exit 99
    echo old > full/o.glb; echo old > full/o.pov
    i=0; while touch full/f$i 2>/dev/null; do i=$((i + 1)); done
    "$0" /^ /i far.huv /o full/o.glb > glb.console; echo $? > glb.status
    "$0" /^ /i two.huv /o full/o.pov > pov.console; echo $? > pov.status
    ls -A full > names; cat full/o.glb full/o.pov > kept' "$0")");
  if (status == CANNOT_MOUNT) GTEST_SKIP() << "this machine allows no mount in a mount namespace";
  ASSERT_EQ(0, status);
  for (const char* form : {"glb", "pov"}) {
    SCOPED_TRACE(form);
    EXPECT_EQ("1\n", readFile(work.path() / (std::string(form) + ".status")));
    EXPECT_EQ(text::CANNOT_OPEN_OUTPUT, readFile(work.path() / (std::string(form) + ".console")));
  }
  EXPECT_EQ("old\nold\n", readFile(work.path() / "kept"));
  EXPECT_EQ(std::string::npos, readFile(work.path() / "names").find(".huva-"));
}

// No free block (a tmpfs filled up): the temporary file is made, its writes
// fail, and the run is the write error it is; the old scene stays.
TEST(FullFileSystem, NoFreeBlockIsAWriteErrorAndKeepsTheOldScene) {
  if (!canMountPrivately()) GTEST_SKIP() << "needs root and mount namespaces (unshare -m)";
  TempDir work;
  writeFile(work.path() / "HUVA.HUV", dotLines(5000));
  fs::create_directory(work.path() / "full");
  const int status = shell(work.path(), R"(exec unshare -m sh -c '
    mount -t tmpfs -o size=256k none full || exit 99
    echo old > full/o.pov
    dd if=/dev/zero of=full/filler bs=4k 2>/dev/null
    "$0" /^ /o full/o.pov > console; echo $? > status
    ls -A full > names; cat full/o.pov > kept' "$0")");
  if (status == CANNOT_MOUNT) GTEST_SKIP() << "this machine allows no mount in a mount namespace";
  ASSERT_EQ(0, status);
  EXPECT_EQ("1\n", readFile(work.path() / "status"));
  const std::string console = readFile(work.path() / "console");
  EXPECT_EQ(text::WRITE_ERROR,
            console.substr(console.size() - std::min(console.size(), text::WRITE_ERROR.size())));
  EXPECT_EQ("old\n", readFile(work.path() / "kept"));
  EXPECT_EQ("filler\no.pov\n", readFile(work.path() / "names"));
}

// Room for a part of the scene only: the pages of the temporary file run
// out while the workers place their blocks into it (a SIGBUS in a mapped
// window) or write them, or while a mesh's lanes have its pages allocated
// ahead and write their runs at their places: the same write error on every
// thread count, after the same console, with the old scene kept and nothing
// else left there.
TEST(FullFileSystem, RoomRunningOutIsTheSameWriteErrorOnEveryThreadCount) {
  if (!canMountPrivately()) GTEST_SKIP() << "needs root and mount namespaces (unshare -m)";
  TempDir work;
  std::string strands = dotLines(30000);
  for (std::size_t at = 0, line = 0; (at = strands.find('\n', at)) != std::string::npos; ++at) {
    if (++line % 2000 == 0) strands.insert(++at, "\n");  // strands apart, for the lanes
  }
  writeFile(work.path() / "HUVA.HUV", strands);
  fs::create_directory(work.path() / "full");
  const int status = shell(work.path(), R"(exec unshare -m sh -c '
    mount -t tmpfs -o size=1m none full || exit 99
    for form in pov ply; do
      echo old > full/o.$form
      for t in 1 2 3 8 64; do
        "$0" /^ /o full/o.$form --threads $t > console.$form.$t; echo $? > status.$form.$t
        ls -A full > names.$form.$t; cat full/o.$form > kept.$form.$t
      done
      rm full/o.$form
    done' "$0")");
  if (status == CANNOT_MOUNT) GTEST_SKIP() << "this machine allows no mount in a mount namespace";
  ASSERT_EQ(0, status);
  for (const std::string form : {"pov", "ply"}) {
    const std::string console = readFile(work.path() / ("console." + form + ".1"));
    EXPECT_EQ(text::WRITE_ERROR,
              console.substr(console.size() - std::min(console.size(), text::WRITE_ERROR.size())));
    for (const std::string threads : {"1", "2", "3", "8", "64"}) {
      SCOPED_TRACE(form + " on " + threads + " threads");
      const std::string run = form + "." + threads;
      EXPECT_EQ("1\n", readFile(work.path() / ("status." + run)));
      EXPECT_EQ(console, readFile(work.path() / ("console." + run)));
      EXPECT_EQ("o." + form + "\n", readFile(work.path() / ("names." + run)));
      EXPECT_EQ("old\n", readFile(work.path() / ("kept." + run)));
    }
  }
}

// ---------------------------------------------------------------- rename refused

// Another user's writable file in a sticky folder (as /tmp is): the rename
// over it would be refused, so it is written in place, with the in-place
// guarantees: a faulty input leaves it alone, no temporary file is left.
TEST(RenameRefused, AnotherUsersFileInAStickyFolderIsWrittenInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  TempDir work;
  ::chmod(work.path().c_str(), 01777);
  writeFile(work.path() / "HUVA.HUV", FAULTY_DOTS);
  writeFile(work.path() / "scene.pov", OLD_SCENE);
  ::chmod((work.path() / "scene.pov").c_str(), 0666);
  const ino_t inode = inodeOf(work.path() / "scene.pov");

  EXPECT_EQ(1, launchIn(work.path(), {.args = {"/^", "/o", "scene.pov"}, .user = NOBODY}).status);
  EXPECT_EQ(OLD_SCENE, readFile(work.path() / "scene.pov"));

  writeFile(work.path() / "HUVA.HUV", TWO_DOTS);
  Ended run = launchIn(work.path(), {.args = {"/^", "/o", "scene.pov"}, .user = NOBODY});
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(quietSuccess("scene.pov", 2), run.output);
  EXPECT_EQ(sceneOfTwoDots(), readFile(work.path() / "scene.pov"));
  EXPECT_EQ(inode, inodeOf(work.path() / "scene.pov"));
  EXPECT_EQ((std::set<std::string>{"HUVA.HUV", "scene.pov"}), namesIn(work.path()));
}

// An output file that is a bind mount (rename gives EBUSY) is written in
// place: the file mounted there gets the scene.
TEST(RenameRefused, ABindMountedFileIsWrittenInPlace) {
  if (!canMountPrivately()) GTEST_SKIP() << "needs root and mount namespaces (unshare -m)";
  TempDir work;
  writeFile(work.path() / "HUVA.HUV", TWO_DOTS);
  writeFile(work.path() / "real.pov", OLD_SCENE);
  writeFile(work.path() / "scene.pov", "");
  const int status = shell(work.path(), R"(exec unshare -m sh -c '
    mount --bind real.pov scene.pov || exit 99
    "$0" /^ /o scene.pov > console; echo $? > status
    ls -A > names' "$0")");
  if (status == CANNOT_MOUNT) GTEST_SKIP() << "this machine allows no mount in a mount namespace";
  ASSERT_EQ(0, status);
  EXPECT_EQ("0\n", readFile(work.path() / "status"));
  EXPECT_EQ(quietSuccess("scene.pov", 2), readFile(work.path() / "console"));
  EXPECT_EQ(sceneOfTwoDots(), readFile(work.path() / "real.pov"));
  EXPECT_EQ("", readFile(work.path() / "scene.pov"));
  EXPECT_EQ(std::string::npos, readFile(work.path() / "names").find(".huva-"));
}

// ---------------------------------------------------------------- standard output

struct StdoutCase {
  const char* what;
  std::vector<std::string> options;
  const char* file;  // the reference run's output name, which chooses the form
  friend void PrintTo(const StdoutCase& c, std::ostream* os) { *os << c.what; }
};

class SceneToStandardOutput : public ::testing::TestWithParam<StdoutCase> {};

// `huva /o /dev/stdout | cmp - FILE`: the scene through a pipe is the very
// scene the same run writes to a file, under every name of standard output
// (a mesh through a link with its ending); the console goes to standard
// error then, and nowhere when standard error is the pipe too.
TEST_P(SceneToStandardOutput, IsTheSceneOfAFileAndTheConsoleGoesToStandardError) {
  const StdoutCase& c = GetParam();
  TempDir work;
  writeFile(work.path() / "HUVA.HUV", TWO_DOTS);
  std::string options;
  for (const std::string& option : c.options) options += " " + option;
  ASSERT_EQ(0, shell(work.path(), "\"$0\" /^" + options + " /o " + c.file + " > console"));
  const std::string console = readFile(work.path() / "console");
  const std::string ending = fs::path(c.file).extension().string();
  fs::create_symlink("/dev/stdout", work.path() / ("link" + ending));
  for (const std::string& name : {std::string("/dev/stdout"), std::string("/dev/fd/1"),
                                  std::string("/proc/self/fd/1"), "link" + ending}) {
    if (ending != ".pov" && name[0] == '/') continue;  // the name chooses the form
    SCOPED_TRACE(name);
    const std::string run = "\"$0\" /^" + options + " /o " + name;
    EXPECT_EQ(0,
              shell(work.path(), "{ " + run + " 2> error; echo $? > status; } | cmp - " + c.file));
    EXPECT_EQ("0\n", readFile(work.path() / "status"));
    std::string expected = console;
    expected.replace(expected.find(c.file), std::strlen(c.file), name);
    EXPECT_EQ(expected, readFile(work.path() / "error"));
    EXPECT_EQ(0, shell(work.path(), "{ " + run + " 2>&1; echo $? > status; } | cmp - " + c.file));
    EXPECT_EQ("0\n", readFile(work.path() / "status"));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SceneToStandardOutput,
                         ::testing::Values(StdoutCase{"POV-Ray legacy", {}, "scene.pov"},
                                           StdoutCase{"POV-Ray 3.7", {"/u"}, "scene.pov"},
                                           StdoutCase{"the complete scene", {"/w"}, "scene.pov"},
                                           StdoutCase{"Vivid", {"/v"}, "scene.pov"},
                                           StdoutCase{"Polyray", {"/x"}, "scene.pov"},
                                           StdoutCase{"binary glTF", {}, "scene.glb"},
                                           StdoutCase{"PLY", {}, "scene.ply"},
                                           StdoutCase{"STL", {}, "scene.stl"},
                                           StdoutCase{"web page", {}, "scene.html"}),
                         nameOfCase);

// A socket as standard output cannot be opened again by a name: the scene
// goes into the standard stream that is it.
TEST(SceneToStandardOutputSocket, IsTheSceneOfAFile) {
  TempDir work;
  writeFile(work.path() / "HUVA.HUV", TWO_DOTS);
  ASSERT_EQ(0, shell(work.path(), "\"$0\" /^ /o scene.pov > /dev/null"));
  const char* relay =
      "import socket, subprocess, sys\n"
      "ours, theirs = socket.socketpair()\n"
      "run = subprocess.Popen(sys.argv[1:], stdout=theirs)\n"
      "theirs.close()\n"
      "sys.stdout.buffer.write(b''.join(iter(lambda: ours.recv(65536), b'')))\n"
      "sys.exit(run.wait())\n";
  writeFile(work.path() / "relay.py", relay);
  if (shell(work.path(), "python3 -c 'import socket' 2>/dev/null") != 0) {
    GTEST_SKIP() << "needs python3 to make a socket the standard output";
  }
  EXPECT_EQ(0, shell(work.path(),
                     "{ python3 relay.py \"$0\" /^ /o /dev/stdout 2> error; "
                     "echo $? > status; } | cmp - scene.pov"));
  EXPECT_EQ("0\n", readFile(work.path() / "status"));
  EXPECT_NE(std::string::npos, readFile(work.path() / "error").find(text::THANKS));
}

// ---------------------------------------------------------------- signals

struct SignalCase {
  const char* what;
  int signal;
  friend void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.what; }
};

class EndedBySignal : public ::testing::TestWithParam<SignalCase> {};

// Sent once the temporary file holds scene text, well before the end of a
// large input: the run dies by that very signal (a shell shows 128 + its
// number), the temporary file is gone and the old scene is as it was.
TEST_P(EndedBySignal, RemovesTheTemporaryFileAndDiesByTheSignal) {
  static const std::string dots = dotLines(1000000);
  TempDir work;
  writeFile(work.path() / "HUVA.HUV", dots);
  writeFile(work.path() / "scene.pov", OLD_SCENE);
  const auto before = snapshot(work.path());

  Running run(work.path(), {.args = {"/^", "/o", "scene.pov"}});
  bool sent = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!sent && std::chrono::steady_clock::now() < deadline) {
    for (const auto& entry : fs::directory_iterator(work.path())) {
      std::error_code ignored;
      if (entry.path().filename().string().rfind(".huva-", 0) == 0 &&
          fs::file_size(entry.path(), ignored) > 0) {
        ::kill(run.pid(), GetParam().signal);
        sent = true;
        break;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(sent) << "no temporary file with scene text was seen";
  Ended ended = run.wait();

  EXPECT_EQ(GetParam().signal, ended.signal);
  EXPECT_EQ(before, snapshot(work.path()));
}

// A signal that comes once the new scene is in place finds the run over:
// status 0, never 143 with the new scene there. The console waits on a
// full pipe after the rename, so the signal comes exactly then.
TEST(SignalAfterTheRename, EndsTheRunWithStatus0) {
  TempDir work;
  TempDir pipes;
  writeFile(work.path() / "HUVA.HUV", TWO_DOTS);
  writeFile(work.path() / "scene.pov", OLD_SCENE);
  const ino_t oldInode = inodeOf(work.path() / "scene.pov");
  const fs::path fifo = pipes.path() / "console";
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
  // Held open for reading and writing, so that the program's open does not
  // wait, and filled until a write would block.
  const int held = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(held, 0);
  const std::string fill(4096, 'x');
  while (::write(held, fill.data(), fill.size()) > 0) {
  }

  Running run(work.path(), {.args = {"/^", "/o", "scene.pov"}, .outputInto = fifo});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (inodeOf(work.path() / "scene.pov") == oldInode &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // now on the console's write
  ::kill(run.pid(), SIGTERM);
  Ended ended = run.wait();
  ::close(held);

  EXPECT_EQ(0, ended.signal);
  EXPECT_EQ(0, ended.status);
  EXPECT_EQ(sceneOfTwoDots(), readFile(work.path() / "scene.pov"));
  EXPECT_EQ((std::set<std::string>{"HUVA.HUV", "scene.pov"}), namesIn(work.path()));
}

// SIGTERM at moments spread over whole runs, from the start to twice the
// time a run takes: each run ends with status 0 and the new scene in place, or dies by
// the signal with the old scene as it was; never a mix, never a leftover.
TEST(SignalAtAnyMoment, StatusAndSceneAgree) {
  TempDir work;
  writeFile(work.path() / "HUVA.HUV", dotLines(10000));
  ASSERT_EQ(0, launchIn(work.path(), {.args = {"/^", "/o", "new.pov"}}).status);
  const std::string newScene = readFile(work.path() / "new.pov");
  fs::remove(work.path() / "new.pov");

  // How long one whole run takes here, start to end.
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(0, launchIn(work.path(), {.args = {"/^", "/o", "timed.pov"}}).status);
  const auto whole = std::chrono::steady_clock::now() - started;
  fs::remove(work.path() / "timed.pov");

  constexpr int RUNS = 80;
  int completed = 0;
  int ended = 0;
  for (int i = 0; i < RUNS; ++i) {
    writeFile(work.path() / "scene.pov", OLD_SCENE);
    Running run(work.path(), {.args = {"/^", "/o", "scene.pov"}});
    std::this_thread::sleep_for(whole * 2 * i / RUNS);
    ::kill(run.pid(), SIGTERM);
    Ended result = run.wait();
    const std::string scene = readFile(work.path() / "scene.pov");
    if (result.status == 0) {
      ++completed;
      EXPECT_EQ(newScene, scene) << "run " << i << ": status 0 without the new scene";
    } else {
      ++ended;
      EXPECT_EQ(SIGTERM, result.signal) << "run " << i;
      EXPECT_EQ(OLD_SCENE, scene) << "run " << i << ": a failed run without the old scene";
    }
    EXPECT_EQ((std::set<std::string>{"HUVA.HUV", "scene.pov"}), namesIn(work.path()))
        << "run " << i;
  }
  // The first moments come before the end. (Most runs here also see the
  // later ones complete; a loaded machine may not, so that is not asked:
  // SignalAfterTheRename holds that side.)
  EXPECT_GT(ended, 0);
  EXPECT_EQ(RUNS, completed + ended);
}

INSTANTIATE_TEST_SUITE_P(Cases, EndedBySignal,
                         ::testing::Values(SignalCase{"SIGTERM", SIGTERM},
                                           SignalCase{"SIGINT", SIGINT},
                                           SignalCase{"SIGHUP", SIGHUP}),
                         nameOfCase);

}  // namespace
