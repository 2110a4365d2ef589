// Clips (F9): the last 20 seconds of play as a looping animated GIF beside the screenshots.
//
// The window keeps the pictures of the frames it shows, as the core composed them (the
// simulator's pictures of the same iterations, never what the screen holds), each with the
// moment it was first shown on the game's clock. The game's state is one global, so a second
// game could not be replayed beside the live one to draw them again; keeping them costs little,
// since a frame of play is mostly black: each is kept as runs of equal pixels (about 2.7 KB for
// a frame of play, 14 KB for the busiest, the title), a frame equal to the one before it shares
// that one's, and all of them together never hold more than kClipKeepBytes.
//
// F9 takes what the last 20 s kept (a copy of a list, the pictures shared) and a thread of its
// own makes the clip and writes it, so no frame waits for it; the window hears when it is done.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pictures/image.h"

namespace vorlimba {

// How much play a clip holds, on the game's clock.
inline constexpr uint32_t kClipMs = 20000;
// The most the kept pictures take in all; past it the oldest go, and a clip is shorter.
inline constexpr size_t kClipKeepBytes = size_t{16} << 20;
// The largest factor a clip is made at.
inline constexpr int kClipMaxFactor = 3;

// A picture as runs of equal pixels: each run one 32-bit word, the colour in its upper 24 bits
// and the run's length less one (up to 256 pixels) in its lowest 8.
struct PackedPicture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> runs;

  static PackedPicture Pack(const PixelView& picture);
  Image Unpack() const;
  size_t bytes() const { return sizeof(PackedPicture) + runs.capacity() * sizeof(uint32_t); }
};

// What a clip is made of: the frames it shows, each with the iteration it belongs to and the
// moment it was first shown, and the moment the clip ends.
struct ClipSource {
  struct Frame {
    uint64_t iteration;
    uint32_t shown_at;
    std::shared_ptr<const PackedPicture> picture;
  };
  std::vector<Frame> frames;
  uint32_t end = 0;
};

// The frames the window showed in the last kClipMs of the game's clock.
class ClipFrames {
 public:
  // The frame of `iteration`, `picture`, is shown for the first time, the game's clock reading
  // `now`. With `same`, the picture is the one handed over before, unchanged.
  void Shown(uint64_t iteration, uint32_t now, const PixelView& picture, bool same);
  // A game begins with the next frame shown: no clip reaches back past its start.
  void GameBegins();
  // The clip of the last kClipMs up to `now` (less when the window opened or the latest game
  // began later): the frames first shown since then.
  ClipSource Take(uint32_t now) const;

  size_t frames() const { return kept_.size(); }
  // What the pictures take, in bytes.
  size_t bytes() const { return bytes_; }

 private:
  void DropOldest();

  std::deque<ClipSource::Frame> kept_;
  size_t bytes_ = 0;
};

// The clip's GIF of `source`, each pixel `scale` x `scale`, made as the simulator makes a
// run's; false with `error` set when it cannot be.
bool MakeClip(const ClipSource& source, int scale, std::vector<uint8_t>& gif, std::string& error);

// Makes and writes clips on a thread of its own, one after another in the order asked.
class ClipSaver {
 public:
  // `wake` is called (from the saver's thread) each time a clip is done, so that a window
  // waiting for events looks at it.
  explicit ClipSaver(std::function<void()> wake);
  // Finishes the clips asked for (see Stop).
  ~ClipSaver() { Stop(); }
  ClipSaver(const ClipSaver&) = delete;
  ClipSaver& operator=(const ClipSaver&) = delete;

  struct Job {
    ClipSource source;
    int scale = 1;
    std::string folder;    // where it goes (made if missing)
    std::string pictures;  // the player's pictures folder, which the player knows it by
    std::tm when{};        // the moment it was asked for, which names it
  };
  struct Done {
    std::string path;      // where it went; empty on failure
    std::string error;     // one line: what failed, and where
    std::string pictures;  // as the job had it
  };

  // Asks for a clip; false when too many wait already (it is then not made).
  bool Save(Job job);
  // A clip done since the last call, if any.
  std::optional<Done> TakeDone();
  // Makes and writes the clips still asked for, then ends the thread; `wake` is not called
  // from then on.
  void Stop();

  // How many clips may wait to be made at once.
  static constexpr size_t kMaxWaiting = 2;

 private:
  void Run();

  std::function<void()> wake_;
  std::mutex mutex_;
  std::condition_variable asked_;
  std::deque<Job> jobs_;
  std::deque<Done> done_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace vorlimba
