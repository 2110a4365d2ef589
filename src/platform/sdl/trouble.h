// What the window gives up on and plays on without: a switch to or from full screen the
// window manager refuses, a frame that cannot reach the window, a gamepad that will not open.
// Each kind is said once, the first time it happens, in one line on standard error; the game
// goes on in the window as it is.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

namespace vorlimba {

enum class Trouble : uint8_t {
  FullScreen,    // the full-screen switch failed: the window stays as it was
  SurfaceLock,   // the window's pixels could not be locked: the frame waits for the next
  Draw,          // the frame could not be drawn into the window's pixels
  WindowUpdate,  // the drawn pixels could not be sent to the screen
  PadOpen,       // a gamepad was plugged in but could not be opened: the others still play
};

class TroubleReport {
 public:
  explicit TroubleReport(std::FILE* out = stderr) : out_(out) {}

  // Writes "vorlimba: <what>: <SDL's reason>" the first time `trouble` is reported, and
  // nothing the times after.
  void Report(Trouble trouble, std::string_view what);

 private:
  std::FILE* out_;
  uint32_t reported_ = 0;  // one bit a Trouble
};

}  // namespace vorlimba
