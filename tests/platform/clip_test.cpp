// Clips: the frames the window keeps for them (the last 20 s of the game's clock, within their
// memory bound), the pictures kept exactly, and the thread that makes and writes them.
#include "platform/window/clip.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "pictures/image.h"
#include "pictures/run_clip.h"

namespace vorlimba {
namespace {

namespace fs = std::filesystem;

Image Filled(Rgb colour) {
  Image image(180, 180);
  std::fill(image.pixels.begin(), image.pixels.end(), colour);
  return image;
}

Image Noise(uint32_t seed) {
  Image image(180, 180);
  std::mt19937 random(seed);
  for (Rgb& pixel : image.pixels)
    pixel = random() & 0xFFFFFF;
  return image;
}

TEST(Clip, PackedPicturesComeBackAsTheyWere) {
  Image sprite = Filled(0);
  for (int x = 10; x < 20; ++x)
    sprite.At(x, 30) = 0x00FF00;
  sprite.At(179, 179) = 0xFFFFFF;
  const Image pictures[] = {Filled(0), Filled(0xFFFFFF), Noise(1), sprite};
  for (const Image& picture : pictures) {
    Image copy = picture;
    const PackedPicture packed = PackedPicture::Pack(copy.View());
    EXPECT_EQ(packed.Unpack().pixels, picture.pixels);
  }
  // A view into a wider picture (a window's own pixels) is read by its rows.
  Image wide(200, 180);
  for (int y = 0; y < 180; ++y) {
    for (int x = 0; x < 200; ++x)
      wide.At(x, y) = x < 180 ? sprite.At(x, y) : 0xABCDEF;
  }
  const PixelView view{wide.pixels.data(), 180, 180, 200};
  EXPECT_EQ(PackedPicture::Pack(view).Unpack().pixels, sprite.pixels);
  // Long runs stay small: a black frame is 127 runs of 256 pixels (and one of 144).
  Image black = Filled(0);
  EXPECT_EQ(PackedPicture::Pack(black.View()).runs.size(), 127u);
}

// Passes of 50 ms for half a minute, on either side of the clock's wrap: a clip holds the
// frames first shown in the 20 s before it, and those only.
TEST(Clip, AClipHoldsTheLastTwentySecondsOfTheGamesClock) {
  for (uint32_t start : {0u, 4294967295u - 12000}) {
    SCOPED_TRACE(start);
    ClipFrames frames;
    Image picture = Filled(0);
    for (uint64_t i = 0; i < 600; ++i) {
      picture.At(static_cast<int>(i % 180), static_cast<int>(i / 180)) = 0xFFFFFF;
      frames.Shown(i, start + static_cast<uint32_t>(i * 50), picture.View(), false);
    }
    // The last frame was shown at 29 950 ms; the clip ends 30 ms later.
    const ClipSource clip = frames.Take(start + 29980);
    ASSERT_FALSE(clip.frames.empty());
    EXPECT_EQ(clip.end, start + 29980);
    EXPECT_EQ(clip.frames.front().iteration, 200u) << "shown at 10 000 ms, 19 980 ms before";
    EXPECT_EQ(clip.frames.back().iteration, 599u);
    EXPECT_EQ(clip.frames.size(), 400u);
    EXPECT_LE(frames.frames(), 402u) << "nothing older is kept";
    // Each frame its own picture, as it was.
    Image at_300 = Filled(0);
    for (int k = 0; k <= 300; ++k)
      at_300.At(k % 180, k / 180) = 0xFFFFFF;
    EXPECT_EQ(clip.frames[100].iteration, 300u);
    EXPECT_EQ(clip.frames[100].picture->Unpack().pixels, at_300.pixels);
    // A game that began later gives a shorter clip.
    ClipFrames young;
    young.Shown(0, start, picture.View(), false);
    young.Shown(1, start + 50, picture.View(), false);
    EXPECT_EQ(young.Take(start + 100).frames.size(), 2u);
  }
}

// A game that begins takes the clip's start with it: the title before it, or the game before
// that, is never in a clip of the new one, and its pictures are no longer kept.
TEST(Clip, AClipNeverReachesBackPastTheLatestGamesStart) {
  ClipFrames frames;
  for (uint64_t i = 0; i < 100; ++i) {
    Image title = Noise(static_cast<uint32_t>(i));
    frames.Shown(i, static_cast<uint32_t>(i * 50), title.View(), false);
  }
  const size_t title_bytes = frames.bytes();
  frames.GameBegins();
  Image play = Filled(0);
  for (uint64_t i = 100; i < 160; ++i)
    frames.Shown(i, static_cast<uint32_t>(i * 50), play.View(), i > 100);
  const ClipSource clip = frames.Take(160 * 50);
  ASSERT_EQ(clip.frames.size(), 60u);
  EXPECT_EQ(clip.frames.front().iteration, 100u) << "the clip begins with the game";
  EXPECT_LT(frames.bytes(), title_bytes / 50) << "the title's pictures are let go";
}

// Frames equal to the one before them share its picture; the pictures never take more than
// their bound, the oldest going first.
TEST(Clip, KeptPicturesStayWithinTheirBound) {
  ClipFrames same;
  Image title = Noise(7);
  for (uint64_t i = 0; i < 1000; ++i)
    same.Shown(i, static_cast<uint32_t>(i * 16), title.View(), i % 2 == 1);
  const ClipSource clip = same.Take(16000);
  EXPECT_EQ(clip.frames.size(), 1000u);
  EXPECT_EQ(clip.frames.front().picture, clip.frames.back().picture) << "one picture for all";
  EXPECT_LT(same.bytes(), size_t{200} << 10);

  // Noise packs worst of all, one run a pixel: 127 KB a frame.
  ClipFrames noisy;
  for (uint64_t i = 0; i < 200; ++i) {
    Image picture = Noise(static_cast<uint32_t>(i));
    noisy.Shown(i, static_cast<uint32_t>(i * 50), picture.View(), false);
    EXPECT_LE(noisy.bytes(), kClipKeepBytes);
  }
  const size_t per_frame = PackedPicture::Pack(title.View()).bytes();
  EXPECT_EQ(noisy.frames(), kClipKeepBytes / per_frame);
  EXPECT_EQ(noisy.Take(199 * 50).frames.back().iteration, 199u);
}

// The clip's GIF is the one the simulator's assembly makes of the same frames, its last
// picture on until the clip's end.
TEST(Clip, MakeClipIsTheRunsClipOfItsFrames) {
  ClipFrames frames;
  std::vector<Image> pictures;
  for (uint32_t i = 0; i < 30; ++i) {
    pictures.push_back(Filled(i % 3 == 0 ? 0xFF0000 : 0x0000FF * (i % 5)));
    frames.Shown(i, 1000 + i * 50 + (i % 2), pictures.back().View(), false);
  }
  std::vector<uint8_t> gif;
  std::string error;
  ASSERT_TRUE(MakeClip(frames.Take(1000 + 29 * 50 + 33), 2, gif, error)) << error;
  RunClip run(0, 2, 1000);
  for (uint32_t i = 0; i < 30; ++i)
    ASSERT_TRUE(run.Shown(i, 1000 + i * 50 + (i % 2), pictures[i], error)) << error;
  ASSERT_TRUE(run.End(1000 + 29 * 50 + 33, error)) << error;
  EXPECT_EQ(gif, run.Finish());
  EXPECT_FALSE(MakeClip(ClipSource{}, 1, gif, error));
  EXPECT_EQ(error, "no frame has been shown yet");
}

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "vorlimba-clip-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code error;
    fs::remove_all(path_, error);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Counts the saver's wakes, and waits (at most a minute) for a number of them.
struct Wakes {
  void Wake() {
    const std::lock_guard<std::mutex> lock(mutex);
    ++count;
    changed.notify_all();
  }
  bool WaitFor(int n) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(60), [&] { return count >= n; });
  }
  std::mutex mutex;
  std::condition_variable changed;
  int count = 0;
};

ClipSaver::Job JobFor(const fs::path& folder, const ClipFrames& frames, uint32_t end) {
  ClipSaver::Job job;
  job.source = frames.Take(end);
  job.scale = 2;
  job.folder = folder.string();
  job.pictures = folder.parent_path().string();
  job.when.tm_year = 126;
  job.when.tm_mon = 11;
  job.when.tm_mday = 20;
  job.when.tm_hour = 15;
  return job;
}

// Clips are made and written off the caller's thread, in the order asked, each named by its
// moment; a folder that cannot be made is one line; Stop writes what was asked first.
TEST(Clip, TheSaverWritesEachClipWholeAndTellsOfIt) {
  TempDir temp;
  ClipFrames frames;
  Image picture = Filled(0x123456);
  frames.Shown(0, 0, picture.View(), false);
  frames.Shown(1, 50, picture.View(), true);
  std::ofstream(temp.path() / "file") << "not a folder";

  Wakes wakes;
  ClipSaver saver([&] { wakes.Wake(); });
  EXPECT_FALSE(saver.TakeDone());
  ASSERT_TRUE(saver.Save(JobFor(temp.path() / "Vorlimba", frames, 100)));
  ASSERT_TRUE(saver.Save(JobFor(temp.path() / "file" / "Vorlimba", frames, 100)));
  ASSERT_TRUE(wakes.WaitFor(2));
  const std::optional<ClipSaver::Done> first = saver.TakeDone();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->path, (temp.path() / "Vorlimba" / "vorlimba-20261220-150000.gif").string());
  EXPECT_EQ(first->pictures, temp.path().string());
  std::ifstream file(first->path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), {});
  EXPECT_EQ(bytes.substr(0, 6), "GIF89a");
  EXPECT_EQ(fs::directory_iterator(temp.path() / "Vorlimba")->path(), first->path)
      << "no temporary file is left";
  const std::optional<ClipSaver::Done> second = saver.TakeDone();
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->path.empty());
  EXPECT_EQ(second->error.find("cannot make the folder '" +
                               (temp.path() / "file" / "Vorlimba").string() + "': "),
            0u)
      << second->error;
  EXPECT_FALSE(saver.TakeDone());

  // Asked for and then stopped at once: both are written, the second under the -2 name.
  ASSERT_TRUE(saver.Save(JobFor(temp.path() / "Vorlimba", frames, 100)));
  ASSERT_TRUE(saver.Save(JobFor(temp.path() / "Vorlimba", frames, 100)));
  saver.Stop();
  EXPECT_TRUE(fs::exists(temp.path() / "Vorlimba" / "vorlimba-20261220-150000-2.gif"));
  EXPECT_TRUE(fs::exists(temp.path() / "Vorlimba" / "vorlimba-20261220-150000-3.gif"));
  EXPECT_FALSE(saver.Save(JobFor(temp.path() / "Vorlimba", frames, 100))) << "stopped";
}

}  // namespace
}  // namespace vorlimba
