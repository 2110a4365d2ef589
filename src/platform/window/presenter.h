// What every window shows its frames through: the presenter owns the frame on show, its scaling
// into the window's pixels, what lies over it (the overlay), the count of pumps that showed
// nothing new (for the idle title's sleep), the screenshot of the frame on screen and the frames
// kept for a clip. A window backend only hands it pixels to draw into and sends the rows it names
// to the screen.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/cards.h"
#include "platform/playfield.h"
#include "platform/window/clip.h"
#include "platform/window/overlay.h"
#include "platform/window/scaler.h"

namespace vorlimba {

class Core;

// A window's drawable, as a backend gives it to the presenter.
class WindowSurface {
 public:
  // What a send is: a new frame of the game's, or the frame drawn again (with what lies over
  // it, or after the window was uncovered or resized).
  enum class Sent : uint8_t { Frame, Picture };

  // The window's pixels at the drawable's size, 32-bit 0xRRGGBB, to draw a picture into; none
  // when it cannot be drawn now (minimised, or a failure the backend has told). `fresh` is set
  // when they hold nothing of ours: new pixels, or a new size. Every call that returns pixels
  // is followed by one Send.
  virtual std::optional<WindowPixels> Pixels(bool& fresh) = 0;
  // Puts what was drawn into the pixels on the screen: all of them (`whole`), or only the
  // playfield's rows `rows` at `at` (empty: nothing changed, only the pixels are let go).
  // False when it failed; the next picture is then drawn whole.
  virtual bool Send(const WindowPixels& pixels, const Viewport& at, RowSpan rows, bool whole,
                    Sent what) = 0;

 protected:
  ~WindowSurface() = default;
};

class Presenter {
 public:
  explicit Presenter(WindowSurface& surface) : surface_(surface) {}
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  // The window's first frame, drawn whole.
  void Show(const Core& core);
  // The pump's frame, and the one shown early (as soon as the pass's steps are done).
  void Present(const Core& core) {
    still_.Presented(ShowFrame(core));
    KeepForClips(core);
  }
  void PresentEarly(const Core& core) {
    still_.ShownEarly(ShowFrame(core));
    KeepForClips(core);
  }
  // The core's overlay as it now stands, over the frame on screen: the whole window drawn
  // again, which takes the last overlay away.
  void ShowOverlay(const Core& core);
  // Draws the frame on screen again, whole (the window was uncovered or resized).
  void Redraw() { Draw(/*only_changes=*/false, WindowSurface::Sent::Picture); }

  // How the pause card tells the player to go on (by a tap, on a touch screen).
  void set_play_on(PlayOnHint play_on) { play_on_ = play_on; }
  // What the help card lists: the keys as bound, and the buttons there are.
  void set_help(std::vector<HelpLine> help) { help_ = std::move(help); }
  const std::vector<HelpLine>& help() const { return help_; }

  // The iteration whose frame was composed last.
  uint64_t frame_iteration() const { return frame_iteration_; }

  // Whether the window's pixels hold its whole picture as last sent, so that a repaint may
  // send them again as they are.
  bool current() const { return current_; }

  // The pump's wait of `ms` before it presents. Once a pump has shown no new picture and
  // brought no event (`quiet`), the title's passes after it are its repeats until an event
  // comes: the window then waits for one (`wait_for_event`, at most the time it is given)
  // until the timer's tick or the end of a note is due, and never less than `ms`: it sleeps
  // through no tick, so the core has no pass to make up for. A key still reaches the game
  // within a frame.
  void PaceWait(const Core& core, Backend& clock, uint32_t ms, bool quiet,
                const std::function<void(uint32_t)>& wait_for_event) const;
  // How long the idle title may wait for an event from `now`, or none when it must sleep the
  // `ms` its pacing asks for and no more (see PaceWait).
  std::optional<uint32_t> IdleWait(const Core& core, uint32_t now, uint32_t ms, bool quiet) const;

  // Where a screenshot goes: the player's pictures folder (empty when there is none, for the
  // reason `missing`), and the character that joins a folder to a name there.
  struct PicturesPlace {
    std::string folder;
    std::string missing;
    char separator = '/';
  };
  // Tells the player a line: the file a screenshot went to, or a warning.
  using Tell = std::function<void(bool warning, const std::string& line)>;
  // Saves the frame on screen, never what lies over it, at `factor` as a PNG file in the
  // Vorlimba folder of `place`, telling the player where it went or why it failed; returns the
  // note to show over the frame for a while.
  std::string Screenshot(const PicturesPlace& place, int factor, const Tell& tell);

  // From now on keeps each frame's picture as it is first shown, for clips; they are made on a
  // thread of their own, which calls `wake` (from that thread) each time one is done.
  void StartClips(std::function<void()> wake);
  // Writes the clips asked for, then ends their thread.
  void StopClips();
  // Starts saving the last 20 s of play, up to the game's clock now, as a GIF at `factor` (at
  // most kClipMaxFactor) in the Vorlimba folder of `place`. Only a clip that cannot even be
  // started is told now (and shown, as ClipNote shows it).
  void SaveClip(const Core& core, const PicturesPlace& place, int factor, const Tell& tell);
  // Tells the player of a clip written, or not, since the last call, as a screenshot is told;
  // returns the note to show over the frame for a while, or "" when none is done.
  std::string ClipNote(const Tell& tell);
  // The frames kept for clips (null until StartClips).
  const ClipFrames* clip_frames() const { return clip_frames_.get(); }

 private:
  // Keeps the frame of the core's iteration for clips, the first time it is shown.
  void KeepForClips(const Core& core);

  // Shows the core's frame when it differs from the one on screen; true when the picture on
  // screen changed.
  bool ShowFrame(const Core& core);
  void Compose(const Core& core);
  // Draws the newest frame, and the overlay over it, into the window's pixels and has them
  // sent: after a new frame (`only_changes`) only the rows that differ from the ones on
  // screen, as long as the pixels hold the window's whole picture; otherwise all of it, black
  // around a playfield that does not fill the window. True when rows were sent.
  bool Draw(bool only_changes, WindowSurface::Sent what);

  WindowSurface& surface_;
  ShownFrame shown_;  // what the scaler's newest frame was drawn from
  Scaler scaler_;
  Overlay overlay_;             // what lies over the frame
  bool overlay_drawn_ = false;  // the window's pixels hold some overlay
  bool current_ = false;        // the window's pixels hold its whole picture, as sent
  StillPicture still_;
  PlayOnHint play_on_ = PlayOnHint::Key;
  std::vector<HelpLine> help_ = HelpLines({}, HelpPlace::Window);
  uint64_t frame_iteration_ = 0;
  std::unique_ptr<ClipFrames> clip_frames_;
  std::unique_ptr<ClipSaver> clip_saver_;
  std::string clip_failure_;  // a clip that could not be started, told at the next ClipNote
  bool composed_since_kept_ = true;
  bool kept_any_ = false;
  uint64_t kept_iteration_ = 0;
  bool kept_in_game_ = false;  // the last frame kept was one of a game
};

// A backend whose frames a presenter shows, as every window's are.
class PresentedBackend : public Backend, protected WindowSurface {
 public:
  PresentedBackend() = default;
  // The presenter draws into this very backend's pixels.
  PresentedBackend(const PresentedBackend&) = delete;
  PresentedBackend& operator=(const PresentedBackend&) = delete;

  void Show(const Core& core) override { presenter_.Show(core); }
  void Present(const Core& core) override { presenter_.Present(core); }
  void PresentEarly(const Core& core) override { presenter_.PresentEarly(core); }
  void ShowOverlay(const Core& core) override { presenter_.ShowOverlay(core); }

 protected:
  Presenter presenter_{*this};
};

}  // namespace vorlimba
