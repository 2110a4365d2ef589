// The presenter's screenshots and clips, apart from the rest of it: only the windows that write
// files build them (with the PNG encoder).
#include <algorithm>
#include <ctime>
#include <utility>

#include "pictures/png.h"
#include "platform/core.h"
#include "platform/window/presenter.h"
#include "platform/window/screenshot.h"

namespace vorlimba {

// Each way to fail tells the full reason through `tell` and returns the same short note, so the
// caller can show whatever comes back.
std::string Presenter::Screenshot(const PicturesPlace& place, int factor, const Tell& tell) {
  static constexpr std::string_view kFailed = "Screenshot failed";
  constexpr std::string_view kCannot = "vorlimba: cannot save a screenshot: ";
  if (place.folder.empty()) {
    tell(true, std::string(kCannot) + place.missing);
    return std::string(kFailed);
  }
  // The frame on screen, never what lies over it.
  const PixelView shown = scaler_.frame();
  // The scaler's frame is only a view of pixels that the next composed frame overwrites, and
  // ScaledPicture needs an Image, so the picture is copied here.
  Image frame(shown.width, shown.height);
  for (int y = 0; y < shown.height; ++y) {
    for (int x = 0; x < shown.width; ++x)
      frame.At(x, y) = shown.At(x, y);
  }
  // The time is read before the picture is scaled and encoded, so the file is named for the moment
  // of the request even when encoding is slow.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const SavedFile saved = SaveScreenshot(place.folder + place.separator + "Vorlimba",
                                         EncodePng(ScaledPicture(frame, factor)), local);
  if (saved.path.empty()) {
    tell(true, std::string(kCannot) + saved.error);
    return std::string(kFailed);
  }
  tell(false, saved.path);
  return ScreenshotNote(place.folder, saved.path);
}

namespace {
constexpr std::string_view kClipFailed = "Clip failed";
constexpr std::string_view kCannotClip = "vorlimba: cannot save a clip: ";
}  // namespace

void Presenter::SaveClip(const Core& core, const PicturesPlace& place, int factor,
                         const Tell& tell) {
  // StartClips makes the saver and the kept frames together, so this one test also covers the use
  // of clip_frames_ below.
  if (!clip_saver_) return;
  if (place.folder.empty()) {
    tell(true, std::string(kCannotClip) + place.missing);
    clip_failure_ = kClipFailed;
    return;
  }
  ClipSaver::Job job;
  job.source = clip_frames_->Take(core.Now());
  job.scale = std::clamp(factor, 1, kClipMaxFactor);
  job.folder = place.folder + place.separator + "Vorlimba";
  const std::time_t now = std::time(nullptr);
  localtime_r(&now, &job.when);
  // Goes with the job so that ClipNote can shorten the finished clip's path without being given
  // the folder again.
  job.pictures = place.folder;
  if (!clip_saver_->Save(std::move(job))) {
    tell(true, std::string(kCannotClip) + "the clips asked for before are still being written");
    clip_failure_ = kClipFailed;
  }
}

std::string Presenter::ClipNote(const Tell& tell) {
  // A clip that could not be started comes first and is cleared as it is returned, so its note is
  // shown once; SaveClip has already told the reason, hence no `tell` here. A finished clip waits
  // for the next call.
  if (!clip_failure_.empty()) return std::exchange(clip_failure_, std::string());
  if (!clip_saver_) return {};
  const std::optional<ClipSaver::Done> done = clip_saver_->TakeDone();
  if (!done) return {};
  if (done->path.empty()) {
    tell(true, std::string(kCannotClip) + done->error);
    return std::string(kClipFailed);
  }
  tell(false, done->path);
  return ScreenshotNote(done->pictures, done->path);
}

}  // namespace vorlimba
