#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

#include "driver/driver.h"
#include "driver/signals.h"

namespace {

// Started with standard input, output or error closed, the program would
// open its files onto those numbers, and the console text would land in the
// scene file. Closed ones are therefore opened onto /dev/null first.
void keepStandardStreamsOpen() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) ::close(opened);
  }
}

}  // namespace

int main(int argc, char** argv) {
  keepStandardStreamsOpen();
  huva::setUpSignals();
  huva::OutputStream console(1);
  console.throttleRepaintsOnTerminal();
  int status;
  try {
    std::vector<std::string> args(argv + 1, argv + argc);
    status = huva::runHuva(args, console);
  } catch (const std::bad_alloc&) {
    console.write("Memory allocation error\nProgram aborted\n");
    status = 1;
  }
  console.flush();
  return status;
}
