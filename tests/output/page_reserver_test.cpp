#include "output/page_reserver.h"

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "scratch_file.h"

namespace huva {
namespace {

// Waits (up to ten seconds) until `reserver` has reserved `bytes`.
bool reaches(const PageReserver& reserver, std::uint64_t bytes) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (reserver.reserved() < bytes) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The goal, raised in steps from several threads, is reserved and no
// more: the file's length stays 0 and its blocks cover the goal but no
// page beyond it (which would stay with the file written to that length).
TEST(PageReserverTest, ReservesTheGoalAndNoMoreAndKeepsTheLength) {
  testing::ScratchFile file("reserved");
  const int fd = ::open(file.path().c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, 1) != 0) {
    ::close(fd);
    GTEST_SKIP() << "this file system allocates nothing ahead";
  }
  ASSERT_EQ(0, ::ftruncate(fd, 0));  // (which frees that block again)
  std::unique_ptr<PageReserver> reserver = PageReserver::start(fd);
  ASSERT_NE(nullptr, reserver);
  const std::uint64_t goal = 3 * PageReserver::STEP + 12345;
  std::thread other([&] {
    for (int i = 0; i < 3; ++i) reserver->add(PageReserver::STEP);
  });
  reserver->add(12345);
  other.join();
  ASSERT_TRUE(reaches(*reserver, goal));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(goal, reserver->reserved());
  struct stat status {};
  ASSERT_EQ(0, ::fstat(fd, &status));
  EXPECT_EQ(0, status.st_size);
  const std::uint64_t page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  const std::uint64_t held = static_cast<std::uint64_t>(status.st_blocks) * 512;
  EXPECT_GE(held, goal);
  EXPECT_LE(held, (goal + page - 1) / page * page + 64 * 1024) << "no more than the goal's pages";
  reserver.reset();  // stops and waits
  ::close(fd);
}

// Where nothing can be allocated ahead (a pipe), it reserves nothing and
// stops at once, whatever the goal.
TEST(PageReserverTest, StopsWhereNothingCanBeAllocated) {
  int ends[2];
  ASSERT_EQ(0, ::pipe(ends));
  std::unique_ptr<PageReserver> reserver = PageReserver::start(ends[1]);
  ASSERT_NE(nullptr, reserver);
  reserver->add(100 * PageReserver::STEP);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(0u, reserver->reserved());
  reserver.reset();
  ::close(ends[0]);
  ::close(ends[1]);
}

}  // namespace
}  // namespace huva
