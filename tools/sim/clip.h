// The run's clip (--gif) in its file: the window's pictures of the iterations from the first one
// asked for to the run's end, as a looping animated GIF, each shown for as long as it was on the
// virtual clock. The clip itself is made as the window's F9 makes its own (pictures/run_clip.h).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "pictures/image.h"
#include "pictures/run_clip.h"
#include "sim/opened_output.h"

namespace vorlimba::sim {

class ClipFile {
 public:
  // The clip of the iterations from `from` on, each pixel `scale` x `scale`; the clock reads
  // `clock_start` when the window is shown.
  ClipFile(uint64_t from, int scale, uint32_t clock_start);
  // A clip not written whole by Close is taken away (only a regular file the run made or
  // emptied; a device, a FIFO or a link stays).
  ~ClipFile() { Abandon(); }
  ClipFile(const ClipFile&) = delete;
  ClipFile& operator=(const ClipFile&) = delete;

  // Makes the file at `path` now, so that a bad path is told before the run; it is written
  // when the run is over. False with `error` set when it cannot be made.
  bool Open(const std::string& path, std::string& error);
  // The frame of `iteration`, `picture`, is presented with the clock reading `now`.
  bool Presented(uint64_t iteration, uint32_t now, const Image& picture, std::string& error);
  // The run is over: writes the clip and closes its file. On failure (`error` set), the file
  // is taken away again. A run `stopped` by a signal before the clip's first iteration leaves
  // no clip, and that is no failure.
  bool Close(bool stopped, std::string& error);
  // The run failed: the file made by Open is taken away (as it is when the ClipFile goes).
  void Abandon();

 private:
  uint64_t from_;
  RunClip clip_;
  std::string path_;
  OpenedOutput opened_;  // what is taken away on failure
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_{nullptr, std::fclose};
};

}  // namespace vorlimba::sim
