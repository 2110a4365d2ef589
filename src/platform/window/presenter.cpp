#include "platform/window/presenter.h"

#include <algorithm>
#include <cstring>

#include "platform/core.h"
#include "platform/window/overlay.h"

namespace vorlimba {

void Presenter::Show(const Core& core) {
  Compose(core);
  Draw(/*only_changes=*/false, WindowSurface::Sent::Frame);
}

bool Presenter::ShowFrame(const Core& core) {
  // The title shows the same picture sixty times a second, and the event pump presents again
  // the game frame its early present has just shown: a frame drawn exactly as the one on
  // screen is neither composed nor presented again.
  if (shown_.Same(core.playfield(), core.gauge())) return false;
  Compose(core);
  return Draw(/*only_changes=*/true, WindowSurface::Sent::Frame);
}

void Presenter::ShowOverlay(const Core& core) {
  overlay_ = core.overlay();
  still_.Changed();
  Draw(/*only_changes=*/false, WindowSurface::Sent::Picture);
}

void Presenter::Compose(const Core& core) {
  core.ComposeFrameInto(scaler_.frame());
  composed_since_kept_ = true;
  shown_.Record(core.playfield(), core.gauge());
  frame_iteration_ = core.iteration();
}

void Presenter::StartClips(std::function<void()> wake) {
  clip_frames_ = std::make_unique<ClipFrames>();
  clip_saver_ = std::make_unique<ClipSaver>(std::move(wake));
}

void Presenter::StopClips() {
  if (clip_saver_) clip_saver_->Stop();
}

void Presenter::KeepForClips(const Core& core) {
  if (!clip_frames_ || (kept_any_ && kept_iteration_ == core.iteration())) return;
  // A clip shows the latest game and what followed it, never the one before.
  const bool game_on = core.GameOn();
  if (game_on && !kept_in_game_) clip_frames_->GameBegins();
  kept_in_game_ = game_on;
  // The scaler's frame is the core's picture of this iteration, composed anew only when it
  // differs from the one shown before.
  clip_frames_->Shown(core.iteration(), core.Now(), scaler_.frame(), !composed_since_kept_);
  composed_since_kept_ = false;
  kept_any_ = true;
  kept_iteration_ = core.iteration();
}

bool Presenter::Draw(bool only_changes, WindowSurface::Sent what) {
  bool fresh = false;
  const std::optional<WindowPixels> pixels = surface_.Pixels(fresh);
  if (!pixels) {
    current_ = false;  // drawn whole once it can be drawn again
    return false;
  }
  const Viewport at = PlayfieldViewport(pixels->width, pixels->height);
  // Whatever is laid over the frame is drawn again with it, over the whole window.
  const bool whole = !only_changes || fresh || !current_ || overlay_drawn_ || !overlay_.empty();
  // A window squeezed below the playfield's size (it should never be) shows nothing new.
  const RowSpan rows =
      Fits(at, pixels->width, pixels->height) ? scaler_.RowsToDraw(whole) : RowSpan{};
  if (rows.empty()) {
    surface_.Send(*pixels, at, rows, false, what);
    return false;
  }
  if (whole && (at.size() < pixels->width || at.size() < pixels->height)) {
    // Black around the playfield.
    auto* row = static_cast<unsigned char*>(pixels->pixels);
    for (int y = 0; y < pixels->height; ++y, row += pixels->pitch)
      std::memset(row, 0, static_cast<size_t>(pixels->width) * sizeof(Rgb));
  }
  scaler_.Draw(rows, *pixels, at);
  overlay_drawn_ = !overlay_.empty();
  if (overlay_drawn_) {
    DrawOverlay(PixelView{static_cast<Rgb*>(pixels->pixels), pixels->width, pixels->height,
                          pixels->pitch / sizeof(Rgb)},
                at.x, at.y, at.factor, overlay_, play_on_, &help_);
  }
  // Until this picture has reached the screen, the pixels hold nothing known of ours: after a
  // failure the next picture is drawn whole, and the rows not sent are sent again.
  current_ = false;
  if (!surface_.Send(*pixels, at, rows, whole, what)) return false;
  scaler_.MarkDrawn(rows);
  current_ = true;
  return true;
}

std::optional<uint32_t> Presenter::IdleWait(const Core& core, uint32_t now, uint32_t ms,
                                            bool quiet) const {
  // Only the title's passes are repeats that may be skipped; a game's are paced and never
  // wait here.
  if (!quiet || core.GameOn() || !still_.repeating()) return std::nullopt;
  const uint32_t until_due = core.UntilDue(now);
  if (static_cast<int32_t>(until_due) <= static_cast<int32_t>(ms)) return std::nullopt;
  return until_due;
}

void Presenter::PaceWait(const Core& core, Backend& clock, uint32_t ms, bool quiet,
                         const std::function<void(uint32_t)>& wait_for_event) const {
  const uint32_t start = clock.Clock();
  std::optional<uint32_t> idle = IdleWait(core, start, ms, quiet);
  // A window still wakes for each of the timer's ticks, and so sleeps through none: a wake a
  // second costs it nothing measurable (where a page's costs its browser more), and the
  // title's frames go on once a second for whatever watches the window from outside (its
  // frame log).
  if (idle) {
    const uint32_t to_tick = core.timer().due() - start;
    if (static_cast<int32_t>(to_tick) <= static_cast<int32_t>(ms)) {
      idle.reset();
    } else {
      idle = std::min(*idle, to_tick);
    }
  }
  if (!idle) {
    clock.Sleep(ms);
    return;
  }
  wait_for_event(*idle);
  // Never sooner than the pacing allows.
  if (const uint32_t slept = clock.Clock() - start; slept < ms) clock.Sleep(ms - slept);
}

}  // namespace vorlimba
