// A log of the frames a backend shows, for tests that look at the window from outside: which
// loop iteration's picture is on the screen at any moment.
//
// Each frame handed to the backend writes two lines, one before and one after:
//
//   show 17            the picture of iteration 17 is on its way to the screen
//   shown 17 2350      it is there (the clock read 2350 ms)
//
// and the window's first frame, at load, is "show load" and "shown load MS". So a screenshot
// taken while the log ends with a "shown N" line, and before any line follows it, is the
// picture of iteration N. What is drawn over the frame, each time it changes, is one line once
// it is on the screen:
//
//   overlay paused 5120     the pause card (or "help", or "none"), and "+note" when a note
//                           shows too ("none+note")
//
// The game program writes this log only when the environment variable VORLIMBA_FRAME_LOG names
// a file; a player never has one.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/backend.h"

namespace vorlimba {

class FrameLog final : public Backend {
 public:
  // Creates the log file at `path` and logs the frames of `inner`. On failure returns null with
  // one line of reason in `error`.
  static std::unique_ptr<FrameLog> Create(Backend& inner, const std::string& path,
                                          std::string& error);
  ~FrameLog() override;
  FrameLog(const FrameLog&) = delete;
  FrameLog& operator=(const FrameLog&) = delete;

  uint32_t Clock() override { return inner_.Clock(); }
  void Sleep(uint32_t ms) override { inner_.Sleep(ms); }
  bool PaceWait(const Core& core, uint32_t ms) override { return inner_.PaceWait(core, ms); }
  void Show(const Core& core) override;
  Delivery DeliverEvents(Keyboard& keys) override { return inner_.DeliverEvents(keys); }
  Delivery WaitEvents(Keyboard& keys, uint32_t ms) override { return inner_.WaitEvents(keys, ms); }
  void ReadHeldKeys(Keyboard& keys) override { inner_.ReadHeldKeys(keys); }
  void ShowOverlay(const Core& core) override;
  int Factor() const override { return inner_.Factor(); }
  std::string TakeScreenshot(const Core& core) override { return inner_.TakeScreenshot(core); }
  void SaveClip(const Core& core) override { inner_.SaveClip(core); }
  std::string ClipNote() override { return inner_.ClipNote(); }
  void Present(const Core& core) override;
  void PresentEarly(const Core& core) override;

 private:
  FrameLog(Backend& inner, std::FILE* file) : inner_(inner), file_(file) {}
  // Writes "show NAME", runs `show`, then writes "shown NAME MS".
  template <typename ShowFrame>
  void Logged(const std::string& name, ShowFrame show);
  void Line(const std::string& text);

  Backend& inner_;
  std::FILE* file_;
};

}  // namespace vorlimba
