// The page's sound: each of the game's sounds made once by the platform's own synthesis, the
// same samples as the window's, and played by the browser's Web Audio when its cue comes.
// Browsers let a page sound only after the player's first key, touch or click, so nothing
// sounds before that; M mutes and unmutes, and the page keeps the volume and the mute in its
// local storage (sound_library.js).
#pragma once

#include <vector>

#include "platform/sound/cue.h"
#include "platform/sound/sounds.h"

namespace vorlimba {

class PageSound {
 public:
  // Readies the page's sound, which waits for the player's first key, touch or click.
  PageSound();
  PageSound(const PageSound&) = delete;
  PageSound& operator=(const PageSound&) = delete;

  // Starts the sounds of a pass's cues now.
  void Play(CueSet cues);
  // A paused game makes no sound: what plays fades out.
  void Hold();
  // The volume (0 to 100) and the mute, as M and the page's button leave them; a new volume
  // is kept in the page's storage.
  int Volume() const;
  bool Muted() const;
  void SetVolume(int volume);

 private:
  // The page's number for `sound`, handing the page its samples the first time.
  int Define(const sound::Sound& sound);

  sound::CueSounds sounds_;
  std::vector<const sound::Sound*> defined_;  // at their page numbers
};

}  // namespace vorlimba
