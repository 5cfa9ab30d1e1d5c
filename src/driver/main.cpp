#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "driver/driver.h"

int main(int argc, char** argv) {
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
