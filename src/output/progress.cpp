#include "output/progress.h"

#include "output/number_writers.h"

namespace huva {

void showConnecting(OutputStream& console, std::int64_t n) {
  console.write("\r     Connecting dot ");
  writeInteger(console, n);
  console.write(" to dot ");
  writeInteger(console, n + 1);
}

void showDotsConnected(OutputStream& console, std::int64_t n) {
  console.write(BLANK_BEFORE_COUNT);
  console.write("\r     ");
  writeInteger(console, n);
  console.write(" dots connected.\n");
}

}  // namespace huva
