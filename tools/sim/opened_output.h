// An output file as the run opened it, for taking it away again when the run fails.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace vorlimba::sim {

// What an output's path named when the run opened it, so that a run that fails takes away only
// a regular file it made or emptied itself, and only while that file still has the name: never
// a device, a FIFO, a link or what a link points to. Those are the player's.
class OpenedOutput {
 public:
  // `fd` was just opened at `path`.
  void Note(const std::string& path, int fd);
  // Removes the file at the path if it is still the regular file noted; else leaves it.
  void RemoveIfOurs() const;

 private:
  std::string path_;
  bool regular_ = false;
  dev_t device_{};
  ino_t inode_{};
};

}  // namespace vorlimba::sim
