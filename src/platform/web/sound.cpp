#include "platform/web/sound.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "platform/sound/mixer.h"

extern "C" {
// Loads the volume and the mute, and waits for the first key, touch or click.
void vorlimba_sound_start();
// Hands the page the `count` samples (48 kHz, 16-bit) of sound number `id`.
void vorlimba_sound_define(int id, const int16_t* samples, uint32_t count);
// Starts sound number `id`, the sound of the cue named `name` (`size` bytes).
void vorlimba_sound_play(int id, const char* name, size_t size);
// Fades out every sound playing.
void vorlimba_sound_hold();
// The volume (0 to 100) and whether the sound is muted; setting the volume keeps it.
int vorlimba_sound_volume();
int vorlimba_sound_muted();
void vorlimba_sound_set_volume(int volume);
}

namespace vorlimba {

PageSound::PageSound() {
  vorlimba_sound_start();
}

int PageSound::Define(const sound::Sound& sound) {
  const auto known = std::find(defined_.begin(), defined_.end(), &sound);
  if (known != defined_.end()) return static_cast<int>(known - defined_.begin());
  // The sound alone, at full volume: the page's own gain sets the volume.
  std::vector<int16_t> samples(sound.length);
  sound::Mixer mixer;
  mixer.Start(sound);
  mixer.Render(samples);
  const int id = static_cast<int>(defined_.size());
  vorlimba_sound_define(id, samples.data(), static_cast<uint32_t>(samples.size()));
  defined_.push_back(&sound);
  return id;
}

void PageSound::Play(CueSet cues) {
  sounds_.ForEach(cues, [this](Cue cue, const sound::Sound& sound) {
    const std::string_view name = CueName(cue);
    vorlimba_sound_play(Define(sound), name.data(), name.size());
  });
}

void PageSound::Hold() {
  vorlimba_sound_hold();
}

}  // namespace vorlimba

namespace vorlimba {

int PageSound::Volume() const {
  return vorlimba_sound_volume();
}

bool PageSound::Muted() const {
  return vorlimba_sound_muted() != 0;
}

void PageSound::SetVolume(int volume) {
  vorlimba_sound_set_volume(volume);
}

}  // namespace vorlimba
