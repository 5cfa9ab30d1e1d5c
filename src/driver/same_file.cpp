/*
 * Tells files apart by device and inode number, which stay the same whether a file is reached by a
 * descriptor, a hard link or a symbolic link. The public checks take the input's identity from its
 * open descriptor, and a failed stat counts as no match.
 */
#include "driver/same_file.h"

#include <string_view>
#include <sys/stat.h>

namespace huva {
namespace {

bool isFileOf(int fd, const struct stat& file) {
  struct stat status {};
  return ::fstat(fd, &status) == 0 && status.st_dev == file.st_dev && status.st_ino == file.st_ino;
}

}  // namespace

bool isSameFile(const InputFile& in, const std::string& outputName) {
  struct stat input {};
  struct stat output {};
  if (::fstat(in.descriptor(), &input) != 0 || ::stat(outputName.c_str(), &output) != 0) {
    return false;
  }
  return input.st_dev == output.st_dev && input.st_ino == output.st_ino;
}

bool refuseConsoleIntoInput(const InputFile& in, OutputStream& console) {
  struct stat input {};
  if (::fstat(in.descriptor(), &input) != 0 || !S_ISREG(input.st_mode)) return false;
  const bool outputIsInput = isFileOf(1, input);
  const bool errorIsInput = isFileOf(2, input);
  if (!outputIsInput && !errorIsInput) return false;
  constexpr std::string_view MESSAGE = "\nError: the console output goes into the input file\n";
  if (!outputIsInput) {
    console.write(MESSAGE);
    return true;
  }
  console.discard();
  // With both descriptors on the input, the run is refused without any message.
  if (!errorIsInput) OutputStream(2).write(MESSAGE);
  return true;
}

}  // namespace huva
