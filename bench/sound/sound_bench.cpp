// The cost of the sound: the mixer making one second of audio, in the pieces a sound device
// asks for, with a given number of voices sounding all the while. The counter `core` is the
// share of one processor core that mixing takes as the audio plays (target: under 1 % with
// four voices).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "platform/sound/cue.h"
#include "platform/sound/mixer.h"
#include "platform/sound/sounds.h"

namespace {

using namespace vorlimba;
using namespace vorlimba::sound;

constexpr size_t kDeviceBuffer = 512;

void BM_MixOneSecond(benchmark::State& state) {
  const int voices = static_cast<int>(state.range(0));
  // The longest sounds, so that voices are seldom started: the laser's buzz, the boss's
  // rumble, the fanfare and the game-over tune, each of several tones.
  const std::array<const Sound*, 4> sounds = {&SoundOf(Cue::Laser), &SoundOf(Cue::BossDown),
                                              &SoundOf(Cue::Ending), &SoundOf(Cue::GameOver)};
  Mixer mixer;
  mixer.SetVolume(70);
  std::array<int16_t, kDeviceBuffer> buffer{};
  size_t next = 0;
  for (auto _ : state) {
    for (uint32_t done = 0; done < kSampleRate; done += kDeviceBuffer) {
      while (mixer.playing() < voices)
        mixer.Start(*sounds[next++ % sounds.size()]);
      mixer.Render(buffer);
      benchmark::DoNotOptimize(buffer.data());
    }
  }
  // Seconds of processor time per second of audio.
  state.counters["core"] =
      benchmark::Counter(static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// 0 voices: silence, the cost of a device that is idle.
BENCHMARK(BM_MixOneSecond)->Arg(0)->Arg(1)->Arg(4)->Arg(kVoices)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
