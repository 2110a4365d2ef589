// The run's clip (--gif): the window's pictures of the iterations from the first one asked
// for to the run's end, as a looping animated GIF, each shown for as long as it was on the
// virtual clock.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "pictures/gif.h"
#include "pictures/image.h"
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
  int scale_;
  uint32_t clock_;               // at the last presented frame, or the window's show
  uint64_t elapsed_ms_ = 0;      // from the window's show to the last presented frame
  uint64_t last_pass_ms_ = 0;    // how long the last presented frame's pass took
  uint64_t last_iteration_ = 0;  // the last presented frame's
  bool any_ = false;             // a frame of the clip has been presented
  std::string path_;
  OpenedOutput opened_;  // what is taken away on failure
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_{nullptr, std::fclose};
  std::unique_ptr<GifClip> clip_;
};

}  // namespace vorlimba::sim
