// What a window gives up on and plays on without: a switch to or from full screen the system
// refuses, a frame that cannot reach the screen, a gamepad that will not open. Each kind is
// said once, the first time it happens, in one line; the game goes on in the window as it is.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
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
  // Where a line goes (it ends with its line break), and the system's reason for the last
  // failure (may be empty).
  using Tell = std::function<void(const std::string& line)>;
  using Reason = std::function<std::string()>;
  TroubleReport(Tell tell, Reason reason) : tell_(std::move(tell)), reason_(std::move(reason)) {}

  // Says "vorlimba: <what>: <the system's reason>" the first time `trouble` is reported, and
  // nothing the times after.
  void Report(Trouble trouble, std::string_view what);

 private:
  Tell tell_;
  Reason reason_;
  uint32_t reported_ = 0;  // one bit a Trouble
};

}  // namespace vorlimba
