#include "output/file_placement.h"

#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "output/worker_thread.h"
#include "scratch_file.h"

namespace huva {
namespace {

int openEmpty(const testing::ScratchFile& file, int flags = O_RDWR) {
  return ::open(file.path().c_str(), flags | O_CREAT | O_TRUNC, 0644);
}

// Bytes that differ from one place to the next, so that a piece put at a
// wrong offset shows.
std::string patterned(std::size_t size, char seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i * 7 + i / 4093);
  return bytes;
}

// Pieces of every kind of seam, placed out of order and on two slots: a
// start in the middle of a page, a piece over several windows, one ending
// on a page's end, one byte; by mapped windows and by pwrite. The file then
// holds them in order, cut to their end.
TEST(FilePlacementTest, PiecesPlacedOutOfOrderMakeTheFileInOrder) {
  testing::ScratchFile file("placed");
  const int fd = openEmpty(file);
  ASSERT_TRUE(FilePlacement::works(fd));
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::string pieces[] = {patterned(1000, 'a'), patterned(3 * FilePlacement::WINDOW + 17, 'b'),
                                patterned(2 * page - 1000 - 17, 'c'), patterned(1, 'd'),
                                patterned(FilePlacement::WINDOW, 'e'), patterned(5000, 'f')};
  std::string whole;
  std::uint64_t at[6];
  for (int i = 0; i < 6; ++i) {
    at[i] = whole.size();
    whole += pieces[i];
  }
  {
    FilePlacement placement(fd, 2);
    ASSERT_TRUE(placement.ready());
    ASSERT_TRUE(placement.reach(whole.size()));
    EXPECT_GE(placement.length(), whole.size());
    for (int i : {4, 1, 5, 0, 3, 2}) {
      const std::string& piece = pieces[i];
      EXPECT_TRUE(i == 5 ? placement.write(at[i], piece.data(), piece.size())
                         : placement.place(i % 2, at[i], piece.data(), piece.size()))
          << i;
    }
    placement.unmapWindows();
    EXPECT_TRUE(placement.cut(whole.size()));
  }
  ::close(fd);
  EXPECT_TRUE(whole == file.contents());
}

// A page the file does not reach raises SIGBUS, as a full disk does: the
// placement fails as a write would, on a thread that runs, as the workers
// do, with every signal blocked, and the process goes on.
TEST(FilePlacementTest, APageTheFileCannotHaveIsAFailedPlacement) {
  testing::ScratchFile file("short");
  const int fd = openEmpty(file);
  ASSERT_TRUE(FilePlacement::works(fd));
  const std::string bytes = patterned(3 * FilePlacement::WINDOW, 'x');
  bool placed = true;
  bool after = false;
  {
    FilePlacement placement(fd, 1);
    ASSERT_TRUE(placement.reach(FilePlacement::WINDOW / 2));
    // The room ahead would hold it all: cut back to half a window.
    ASSERT_TRUE(placement.cut(FilePlacement::WINDOW / 2));
    startWorker([&] {
      placed = placement.place(0, 0, bytes.data(), bytes.size());
      // The slot keeps working once the file has room.
      after = placement.reach(bytes.size()) && placement.place(0, 0, bytes.data(), bytes.size());
    }).join();
    placement.unmapWindows();
    EXPECT_TRUE(placement.cut(bytes.size()));
  }
  ::close(fd);
  EXPECT_FALSE(placed);
  EXPECT_TRUE(after);
  EXPECT_TRUE(bytes == file.contents());
}

// Any other SIGBUS is what it is without the placements' handler: one sent
// ends the process by it, and so does a fault outside a placement (under a
// sanitizer, whose handler was there before, the sanitizer reports it and
// ends the process).
TEST(FilePlacementDeathTest, OtherBusErrorsEndTheProcessAsBefore) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  const auto endedAsBefore = [](int status) {
    return WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0);
  };
#else
  const auto endedAsBefore = ::testing::KilledBySignal(SIGBUS);
#endif
  testing::ScratchFile file("death");
  const int fd = openEmpty(file);
  ASSERT_TRUE(FilePlacement::works(fd));  // the handler is in place from now on
  EXPECT_EXIT(::raise(SIGBUS), endedAsBefore, "");
  EXPECT_EXIT(
      {
        void* beyond = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        static_cast<volatile char*>(beyond)[0] = 1;
      },
      endedAsBefore, "");
  ::close(fd);
}

// Only an empty regular file that can be mapped for writing and whose
// length can be set is placed into.
TEST(FilePlacementTest, WorksOnlyForAnEmptyFileOpenForReadingAndWriting) {
  testing::ScratchFile file("kinds");
  const int empty = openEmpty(file);
  EXPECT_TRUE(FilePlacement::works(empty));
  ASSERT_EQ(1, ::write(empty, "x", 1));
  EXPECT_FALSE(FilePlacement::works(empty)) << "a file with bytes in it";
  ::close(empty);
  const int writeOnly = openEmpty(file, O_WRONLY);
  EXPECT_FALSE(FilePlacement::works(writeOnly)) << "a file open for writing only";
  ::close(writeOnly);
  int pipe[2];
  ASSERT_EQ(0, ::pipe(pipe));
  EXPECT_FALSE(FilePlacement::works(pipe[1])) << "a pipe";
  ::close(pipe[0]);
  ::close(pipe[1]);
  const int device = ::open("/dev/null", O_RDWR);
  EXPECT_FALSE(FilePlacement::works(device)) << "a device";
  ::close(device);
}

}  // namespace
}  // namespace huva
