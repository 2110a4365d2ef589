// What a backend provides: only the things that truly differ between the window and the
// simulator. Everything else (playfield, keys, timer, pacing, random numbers) is the core's.
#pragma once

#include <cstdint>

#include "platform/keys.h"

namespace vorlimba {

class Core;

class Backend {
 public:
  virtual ~Backend() = default;

  // A millisecond clock that wraps at 2^32.
  virtual uint32_t Clock() = 0;
  virtual void Sleep(uint32_t ms) = 0;
  // The window becomes visible (its first frame is shown).
  virtual void Show(const Core& core) = 0;
  // Hands the key changes pending since the last call to `keys`. Returns true when the
  // window's close button was pressed.
  virtual bool DeliverEvents(Keyboard& keys) = 0;
  // Shows a finished frame; the core composes its picture on demand.
  virtual void Present(const Core& core) = 0;
  // Ends the run, as closing the window does: exit status 0.
  [[noreturn]] virtual void End() = 0;
};

}  // namespace vorlimba
