/*
 * Gathers a run's pictures into a GIF and writes it out in one piece at the end, into a file made
 * beforehand. Open comes first, then Presented for the frames, then Close. A null file_ means
 * there is nothing left to take away, which is how Abandon can be called again, from the
 * destructor too.
 */
#include "sim/clip.h"

#include <cerrno>
#include <cstring>

#include "platform/os/text.h"

namespace vorlimba::sim {

ClipFile::ClipFile(uint64_t from, int scale, uint32_t clock_start)
    : from_(from), clip_(from, scale, clock_start) {}

bool ClipFile::Open(const std::string& path, std::string& error) {
  file_.reset(std::fopen(path.c_str(), "wb"));
  if (!file_) {
    error = "cannot write the clip " + Quote(path) + ": " + std::strerror(errno);
    return false;
  }
  path_ = path;
  opened_.Note(path, fileno(file_.get()));
  return true;
}

bool ClipFile::Presented(uint64_t iteration, uint32_t now, const Image& picture,
                         std::string& error) {
  if (clip_.Shown(iteration, now, picture, error)) return true;
  error = "cannot write the clip " + Quote(path_) + ": " + error;
  return false;
}

bool ClipFile::Close(bool stopped, std::string& error) {
  if (clip_.empty() && stopped) {
    Abandon();
    return true;
  }
  if (clip_.empty()) {
    error = "cannot write the clip " + Quote(path_) + ": the run ended at iteration " +
            std::to_string(clip_.last_iteration()) + ", before the clip's first (--gif-from " +
            std::to_string(from_) + ")";
    Abandon();
    return false;
  }
  // The last picture stays as long as its own pass took, as if the run went on.
  if (!clip_.End(std::nullopt, error)) {
    error = "cannot write the clip " + Quote(path_) + ": " + error;
    Abandon();
    return false;
  }
  const std::vector<uint8_t> bytes = clip_.Finish();
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) == bytes.size() &&
                 std::fflush(file_.get()) == 0;
  // Kept before fclose runs, which may change errno.
  int reason = written ? 0 : errno;
  // release() leaves file_ null, so the destructor's Abandon keeps a finished clip; a failed one
  // must therefore be removed here directly. fclose's own error counts only when the write went
  // well, so the first reason is the one told.
  if (std::fclose(file_.release()) != 0 && written) {
    written = false;
    reason = errno;
  }
  if (written) return true;
  error = "cannot write the clip " + Quote(path_) + ": " + std::strerror(reason);
  opened_.RemoveIfOurs();
  return false;
}

void ClipFile::Abandon() {
  if (!file_) return;
  file_.reset();
  opened_.RemoveIfOurs();
}

}  // namespace vorlimba::sim
