// The sound's output on a device of its own making: the device opens with the output, closes
// once all has been silent for two seconds, in a pause, and muted or at volume 0, opens again
// with the next sound that can be heard (or, gone for good, leaves the game silent after one
// line), and the player's volume and muting outlast it.
// The device's thread is played by the test, a buffer at a time, on the device's clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/sound/cue.h"
#include "platform/sound/mixer.h"
#include "platform/sound/output.h"
#include "platform/sound/sounds.h"

namespace vorlimba::sound {
namespace {

constexpr uint64_t kBufferMs = kBufferSamples * 1000 / kSampleRate;  // 21

class FakeDevice final : public Device {
 public:
  bool Open(Mixer& mixer, std::string& error) override {
    EXPECT_FALSE(open_) << "opened twice";
    ++open_attempts;
    mixer_ = &mixer;
    if (fail_open) {
      error = "no such device";
      return false;
    }
    open_ = true;
    return true;
  }
  void Close() override {
    EXPECT_EQ(locks_, 0) << "closed while locked";
    if (open_) ++closes;
    open_ = false;
  }
  void Lock() override {
    EXPECT_TRUE(open_) << "locked while closed";
    ++locks_;
  }
  void Unlock() override {
    EXPECT_GT(locks_, 0) << "unlocked without a lock";
    --locks_;
  }
  uint64_t NowMs() override { return now; }
  void Wait(uint32_t ms) override {
    waited.push_back(ms);
    now += ms;
  }

  // What the device's thread does once a buffer: mix the next buffer, outside the lock.
  void PlayBuffer() {
    if (!open_) return;
    EXPECT_EQ(locks_, 0) << "the device's thread mixed while the main thread held the mixer";
    std::vector<int16_t> buffer(kBufferSamples);
    mixer_->Render(buffer);
    now += kBufferMs;
  }

  // What the device's thread plays next, `samples` of it.
  std::vector<int16_t> Hear(size_t samples) {
    std::vector<int16_t> out(samples);
    mixer_->Render(out);
    return out;
  }

  bool open() const { return open_; }
  const Mixer& mixer() const { return *mixer_; }

  uint64_t now = 1000;
  bool fail_open = false;
  int open_attempts = 0;
  int closes = 0;
  std::vector<uint32_t> waited;

 private:
  bool open_ = false;
  int locks_ = 0;
  Mixer* mixer_ = nullptr;
};

class SoundOutputTest : public testing::Test {
 protected:
  void SetUp() override {
    auto device = std::make_unique<FakeDevice>();
    device_ = device.get();
    std::string error;
    output_ = Output::Open(std::move(device), error);
    ASSERT_NE(output_, nullptr) << error;
    ASSERT_TRUE(device_->open());
  }

  // Passes of the game, a buffer apart, until the device closes; returns how long after the
  // mixer was last heard playing it closed (or fails after a minute of passes).
  uint64_t PassUntilClosed() {
    uint64_t last_heard = device_->now;
    for (int pass = 0; pass < 60000 / static_cast<int>(kBufferMs); ++pass) {
      device_->PlayBuffer();
      if (device_->mixer().playing() > 0) last_heard = device_->now;
      output_->Tick();
      if (!device_->open()) return device_->now - last_heard;
    }
    ADD_FAILURE() << "the device stayed open through a minute of silence";
    return 0;
  }

  FakeDevice* device_ = nullptr;  // the output's
  std::unique_ptr<Output> output_;
};

TEST_F(SoundOutputTest, ClosesOnceAllHasBeenSilentForTwoSeconds) {
  // Silent from the start: open through 1999 ms, closed at 2000 ms.
  device_->now += Output::kCloseAfterMs - 1;
  output_->Tick();
  EXPECT_TRUE(device_->open());
  device_->now += 1;
  output_->Tick();
  EXPECT_FALSE(device_->open());

  // A sound opens it again; it stays open while the sound plays, however long, and closes
  // two seconds (to within a pass) after the sound has ended.
  output_->Play(CueSet{Cue::Shot});
  ASSERT_TRUE(device_->open());
  EXPECT_EQ(device_->open_attempts, 2);
  const uint64_t started = device_->now;
  const uint64_t silent_for = PassUntilClosed();
  EXPECT_GE(silent_for, Output::kCloseAfterMs);
  EXPECT_LT(silent_for, Output::kCloseAfterMs + kBufferMs);
  EXPECT_GT(device_->now - started, Output::kCloseAfterMs + kBufferMs) << "the sound was heard";
  EXPECT_EQ(device_->closes, 2);
}

TEST_F(SoundOutputTest, EachSoundRestartsTheSilence) {
  // A sound every second keeps the device open; the silence counts from the last one.
  for (int second = 0; second < 5; ++second) {
    output_->Play(CueSet{Cue::March});
    for (uint64_t ms = 0; ms < 1000; ms += kBufferMs) {
      device_->PlayBuffer();
      output_->Tick();
    }
    ASSERT_TRUE(device_->open()) << "second " << second;
  }
  PassUntilClosed();
  EXPECT_EQ(device_->open_attempts, 1);
  EXPECT_EQ(device_->closes, 1);
}

TEST_F(SoundOutputTest, AHoldFadesOutClosesAndForgetsTheFade) {
  output_->Play(CueSet{Cue::Invader, Cue::Shot});
  device_->PlayBuffer();
  ASSERT_EQ(device_->mixer().playing(), 2);

  output_->Hold();
  EXPECT_FALSE(device_->open());
  // The fade and the buffers on their way played out first: two buffers' time at least.
  ASSERT_EQ(device_->waited.size(), 1u);
  EXPECT_GE(device_->waited[0] * kSampleRate, 2 * kBufferSamples * 1000);
  EXPECT_EQ(device_->mixer().playing(), 0);

  // A hold with the device closed waits for nothing.
  output_->Hold();
  EXPECT_EQ(device_->waited.size(), 1u);

  // After the pause only the new sound plays, not the rest of the old ones.
  output_->Play(CueSet{Cue::Shot});
  EXPECT_TRUE(device_->open());
  EXPECT_EQ(device_->mixer().playing(), 1);
}

TEST_F(SoundOutputTest, ADeviceThatWillNotOpenAgainLeavesTheGameSilentAndSaysSoOnce) {
  std::vector<std::string> told;
  output_->SetTeller([&](const std::string& line) { told.push_back(line); });
  output_->Hold();
  device_->fail_open = true;
  output_->Play(CueSet{Cue::Shot});
  EXPECT_FALSE(device_->open());
  EXPECT_EQ(device_->mixer().playing(), 0);
  // It is not asked again, pass after pass, and the player hears of it once.
  device_->fail_open = false;
  output_->Play(CueSet{Cue::Shot});
  output_->Tick();
  EXPECT_FALSE(device_->open());
  EXPECT_EQ(device_->open_attempts, 2);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find("no such device"), std::string::npos) << told[0];
  EXPECT_EQ(told[0].find('\n'), std::string::npos) << told[0];
}

TEST_F(SoundOutputTest, VolumeAndMutingOutlastTheDevice) {
  output_->Hold();
  output_->SetVolume(40);
  output_->SetMuted(true);
  EXPECT_TRUE(output_->muted());
  output_->SetMuted(false);
  output_->Play(CueSet{Cue::Shot});
  ASSERT_TRUE(device_->open());
  EXPECT_EQ(device_->mixer().volume(), 40);
  EXPECT_FALSE(device_->mixer().muted());
  // And they reach an open device's mixer too.
  output_->SetVolume(70);
  EXPECT_EQ(device_->mixer().volume(), 70);
  output_->SetMuted(true);
  EXPECT_TRUE(device_->mixer().muted());
}

// Two ways to hear nothing: muted, or at volume 0.
struct Silencer {
  const char* name;
  void (*quiet)(Output&);
  void (*loud)(Output&);
};
const Silencer kSilencers[] = {
    {"muted", [](Output& o) { o.SetMuted(true); }, [](Output& o) { o.SetMuted(false); }},
    {"at volume 0", [](Output& o) { o.SetVolume(0); }, [](Output& o) { o.SetVolume(100); }},
};

TEST_F(SoundOutputTest, SilencedWithNothingPlayingTheDeviceClosesAtOnceAndStaysClosed) {
  for (const Silencer& silencer : kSilencers) {
    SCOPED_TRACE(silencer.name);
    SetUp();
    silencer.quiet(*output_);
    EXPECT_FALSE(device_->open());
    // Cues come and go without the device; the march keeps its place all the same.
    for (int step = 0; step < 3; ++step) {
      output_->Play(CueSet{Cue::March, Cue::Shot});
      output_->Tick();
      ASSERT_FALSE(device_->open());
    }
    EXPECT_EQ(device_->open_attempts, 1);
    silencer.loud(*output_);
    EXPECT_FALSE(device_->open()) << "the device waits for a sound";
    output_->Play(CueSet{Cue::March});
    ASSERT_TRUE(device_->open());
    std::vector<int16_t> fourth(SoundOf(Cue::March, 3).length);
    Mixer alone;
    alone.Start(SoundOf(Cue::March, 3));
    alone.Render(fourth);
    EXPECT_EQ(device_->Hear(fourth.size()), fourth) << "after three steps unheard, the fourth";
  }
}

TEST_F(SoundOutputTest, SilencedWhilePlayingTheSoundFadesAndThenTheDeviceCloses) {
  for (const Silencer& silencer : kSilencers) {
    SCOPED_TRACE(silencer.name);
    SetUp();
    output_->Play(CueSet{Cue::Laser});
    device_->PlayBuffer();
    silencer.quiet(*output_);
    // The fade plays out on the device; the main thread never waits for it.
    const uint64_t quietened = device_->now;
    while (device_->open()) {
      device_->PlayBuffer();
      output_->Tick();
      ASSERT_LE(device_->now - quietened, Output::kFadeMs + 2 * kBufferMs) << "still open";
    }
    EXPECT_GE(device_->now - quietened, Output::kFadeMs);
    EXPECT_TRUE(device_->waited.empty());
    EXPECT_EQ(device_->mixer().playing(), 0) << "the faded laser is forgotten";
    silencer.loud(*output_);
    output_->Play(CueSet{Cue::Shot});
    EXPECT_TRUE(device_->open());
    EXPECT_EQ(device_->mixer().playing(), 1);
  }
}

TEST(SoundOutputOpenTest, ADeviceThatWillNotOpenIsToldAndNoOutputMade) {
  auto device = std::make_unique<FakeDevice>();
  device->fail_open = true;
  std::string error;
  EXPECT_EQ(Output::Open(std::move(device), error), nullptr);
  EXPECT_EQ(error, "no such device");
}

}  // namespace
}  // namespace vorlimba::sound
