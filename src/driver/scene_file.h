#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

#include "output/output_stream.h"

namespace huva {

// The scene file of a run. The scene is written to a new temporary file in
// the folder of the output's final target (symbolic links followed) and
// renamed over that target once it is complete, so a failed run leaves an
// existing scene as it was and no partial file. The output is written in
// place only where no temporary file can take its place by design: a
// device, a FIFO, a pipe, socket or terminal however it is named; a file
// whose folder takes no new file for a reason of its permissions or mount
// (EACCES, EPERM, EROFS); a file a rename could not replace (a mount point,
// another user's file in a sticky folder). Any other failure to make the
// temporary file (no room, no inode, no descriptor, a quota) fails `open`.
// A regular file written in place is opened without emptying it and
// emptied just before the first byte of the scene reaches it.
class SceneFile {
 public:
  SceneFile() = default;
  ~SceneFile();
  SceneFile(const SceneFile&) = delete;
  SceneFile& operator=(const SceneFile&) = delete;

  // Prepares the output `name`; false where opening it for writing would
  // fail (a missing folder, a folder as output, a file that may not be
  // written) or where the temporary file cannot be made.
  bool open(const std::string& name);
  // The input passed: the scene may be written from now on (a regular file
  // written in place is emptied before its first byte). False if that fails.
  bool begin();
  OutputStream& stream() { return *stream_; }
  // Hands the whole scene to the kernel (no fsync) and puts it in place of
  // the output; false if anything failed, and then nothing is replaced.
  // Once it is in place, a terminating signal ends the run with status 0.
  bool commit();
  // Drops the scene: the unwritten text and the temporary file go.
  void abandon();
  // True when the scene is written straight into the output.
  bool inPlace() const { return inPlace_; }
  // True when the scene goes into the very file, pipe, socket or terminal
  // standard output is (not a device that keeps nothing, like /dev/null).
  bool sharesStandardOutput() const { return sharesStandardOutput_; }

 private:
  enum class Made { MADE, FOLDER_REFUSES, FAILED };
  Made createTemporary(const std::string& folder, mode_t mode);
  bool writeInPlace(int fd, bool regular);
  void removeTemporary();

  std::optional<OutputStream> stream_;
  std::string target_;     // the final target, after symbolic links
  std::string temporary_;  // empty when writing in place or once renamed
  bool inPlace_ = false;
  bool regular_ = false;  // the in-place output is a regular file
  bool sharesStandardOutput_ = false;
  bool done_ = false;
};

}  // namespace huva
