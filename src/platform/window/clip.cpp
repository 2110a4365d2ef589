/*
 * Keeps the frames lately shown as packed pictures and turns a copy of that list into a GIF on a
 * worker thread. Shown adds a frame and trims old ones; Take copies the recent entries but shares
 * their immutable pictures, so the worker can read them while the list goes on changing. ClipSaver
 * passes jobs in and results out through two queues under one mutex.
 */
#include "platform/window/clip.h"

#include <utility>

#include "pictures/run_clip.h"
#include "platform/window/screenshot.h"

namespace vorlimba {

PackedPicture PackedPicture::Pack(const PixelView& picture) {
  PackedPicture packed;
  packed.width = picture.width;
  packed.height = picture.height;
  uint32_t run = 0;
  bool open = false;
  for (int y = 0; y < picture.height; ++y) {
    const Rgb* row = picture.Row(y);
    for (int x = 0; x < picture.width; ++x) {
      const uint32_t colour = (row[x] & 0xFFFFFFu) << 8;
      // Adding 1 to the word lengthens the run, and stopping at 0xFF keeps a carry out of the
      // colour. Runs go on across row ends: 257 equal pixels become one run of 256 and one of 1.
      if (open && (run & ~0xFFu) == colour && (run & 0xFFu) < 0xFFu) {
        ++run;
        continue;
      }
      if (open) packed.runs.push_back(run);
      run = colour;
      open = true;
    }
  }
  if (open) packed.runs.push_back(run);
  packed.runs.shrink_to_fit();
  return packed;
}

Image PackedPicture::Unpack() const {
  Image image(width, height);
  size_t at = 0;
  for (const uint32_t run : runs) {
    const size_t length = (run & 0xFFu) + 1;
    const Rgb colour = run >> 8;
    for (size_t k = 0; k < length && at < image.pixels.size(); ++k)
      image.pixels[at++] = colour;
  }
  return image;
}

void ClipFrames::Shown(uint64_t iteration, uint32_t now, const PixelView& picture, bool same) {
  std::shared_ptr<const PackedPicture> kept;
  if (same && !kept_.empty()) {
    kept = kept_.back().picture;
  } else {
    auto packed = std::make_shared<const PackedPicture>(PackedPicture::Pack(picture));
    // A picture equal to the last one shares it.
    if (!kept_.empty() && kept_.back().picture->runs == packed->runs) {
      kept = kept_.back().picture;
    } else {
      // Counted once however many frames share the picture; DropOldest takes it off with the last
      // of them.
      bytes_ += packed->bytes();
      kept = std::move(packed);
    }
  }
  kept_.push_back({iteration, now, std::move(kept)});
  // What no clip taken from now on can show goes: frames shown more than kClipMs ago, and the
  // oldest while the pictures take more than their bound.
  while (kept_.size() > 1 &&
         static_cast<int32_t>(now - kept_.front().shown_at) > static_cast<int32_t>(kClipMs)) {
    DropOldest();
  }
  // The newest frame stays even if it alone is over the bound, so a following call with `same` has
  // a picture to share.
  while (kept_.size() > 1 && bytes_ > kClipKeepBytes)
    DropOldest();
}

void ClipFrames::GameBegins() {
  while (!kept_.empty())
    DropOldest();
}

void ClipFrames::DropOldest() {
  const std::shared_ptr<const PackedPicture> picture = std::move(kept_.front().picture);
  kept_.pop_front();
  // Shown shares only with the entry just before, so frames with one picture are neighbours, and a
  // different new front means this was its last user.
  if (kept_.empty() || kept_.front().picture != picture) bytes_ -= picture->bytes();
}

ClipSource ClipFrames::Take(uint32_t now) const {
  ClipSource source;
  source.end = now;
  for (const ClipSource::Frame& frame : kept_) {
    // The signed difference holds across the clock's 32-bit wrap: shown at 0xFFFFFF00 with `now`
    // at 0x100 gives 512 ms.
    if (static_cast<int32_t>(now - frame.shown_at) <= static_cast<int32_t>(kClipMs))
      source.frames.push_back(frame);
  }
  return source;
}

bool MakeClip(const ClipSource& source, int scale, std::vector<uint8_t>& gif, std::string& error) {
  if (source.frames.empty()) {
    error = "no frame has been shown yet";
    return false;
  }
  const ClipSource::Frame& first = source.frames.front();
  RunClip clip(first.iteration, scale, first.shown_at);
  Image picture;
  const PackedPicture* unpacked = nullptr;
  for (const ClipSource::Frame& frame : source.frames) {
    // Neighbouring frames that share a picture are unpacked once.
    if (frame.picture.get() != unpacked) {
      picture = frame.picture->Unpack();
      unpacked = frame.picture.get();
    }
    if (!clip.Shown(frame.iteration, frame.shown_at, picture, error)) return false;
  }
  if (!clip.End(source.end, error)) return false;
  gif = clip.Finish();
  return true;
}

ClipSaver::ClipSaver(std::function<void()> wake) : wake_(std::move(wake)) {}

bool ClipSaver::Save(Job job) {
  const std::lock_guard<std::mutex> lock(mutex_);
  // The job being made has already left the queue, so it does not count towards kMaxWaiting.
  if (stopping_ || jobs_.size() >= kMaxWaiting) return false;
  jobs_.push_back(std::move(job));
  if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
  asked_.notify_one();
  return true;
}

std::optional<ClipSaver::Done> ClipSaver::TakeDone() {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (done_.empty()) return std::nullopt;
  Done done = std::move(done_.front());
  done_.pop_front();
  return done;
}

void ClipSaver::Stop() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  asked_.notify_one();
  // Joined with the mutex released, since Run needs it to finish.
  if (thread_.joinable()) thread_.join();
}

void ClipSaver::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    asked_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    if (jobs_.empty()) return;  // stopping, with nothing left to make
    const Job job = std::move(jobs_.front());
    jobs_.pop_front();
    // Making the clip is slow, so Save and TakeDone must not wait on the lock meanwhile.
    lock.unlock();
    Done done;
    done.pictures = job.pictures;
    std::vector<uint8_t> gif;
    std::string error;
    if (MakeClip(job.source, job.scale, gif, error)) {
      const SavedFile saved = SaveScreenshot(job.folder, gif, job.when, kClipKind);
      done.path = saved.path;
      done.error = saved.error;
    } else {
      done.error = error;
    }
    lock.lock();
    done_.push_back(std::move(done));
    // Called with the mutex held, so `wake` must not call Save or TakeDone itself: that would
    // deadlock.
    if (!stopping_ && wake_) wake_();
  }
}

}  // namespace vorlimba
