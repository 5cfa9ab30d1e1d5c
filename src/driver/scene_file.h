#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

#include "output/output_stream.h"

namespace huva {

// The scene file of a run. The scene is written to a new temporary file in
// the folder of the output's final target (symbolic links followed) and
// renamed over that target once it is complete, so a failed run leaves an
// existing scene as it was and no partial file. Where no temporary file can
// take its place (the output is a device or a FIFO, or its folder may not be
// written while the file itself may), the output is written in place: opened
// without emptying it, and emptied only by `begin`.
class SceneFile {
 public:
  SceneFile() = default;
  ~SceneFile();
  SceneFile(const SceneFile&) = delete;
  SceneFile& operator=(const SceneFile&) = delete;

  // Prepares the output `name`; false where opening it for writing would
  // fail (a missing folder, a folder as output, a file that may not be
  // written).
  bool open(const std::string& name);
  // The dot file passed: an output written in place is emptied now. False if
  // that fails.
  bool begin();
  OutputStream& stream() { return *stream_; }
  // Hands the whole scene to the kernel (no fsync) and puts it in place of
  // the output; false if anything failed, and then nothing is replaced.
  bool commit();
  // Drops the scene: the unwritten text and the temporary file go.
  void abandon();
  // True when the scene is written straight into the output.
  bool inPlace() const { return inPlace_; }

 private:
  bool createTemporary(const std::string& folder, mode_t mode);
  void removeTemporary();

  std::optional<OutputStream> stream_;
  std::string target_;     // the final target, after symbolic links
  std::string temporary_;  // empty when writing in place or once renamed
  bool inPlace_ = false;
  bool regular_ = false;  // the in-place output is a regular file
  bool done_ = false;
};

}  // namespace huva
