// Vorlimba on a web page: runs the game on the page's canvas for as long as the tab is open.
// An address with a shared run in it (#run=...) plays that run back instead.
#include <utility>

#include "cues/cues.h"
#include "game/loop.h"
#include "page_runs.h"
#include "platform/core.h"
#include "platform/menu.h"
#include "platform/recorder.h"
#include "platform/replay/playback.h"
#include "platform/web/sound.h"
#include "platform/web/web_backend.h"

namespace {

// The sound hears each pass as its frame is first shown, and falls silent in a pause. Each
// run of the game has its own, which starts from the state before a game's first pass.
vorlimba::cues::CueObserver Heard(vorlimba::PageSound& sound) {
  return vorlimba::cues::CueObserver(
      [&sound](uint64_t, uint32_t, vorlimba::CueSet cues) {
        if (!cues.empty()) sound.Play(cues);
      },
      [&sound](bool held) {
        if (held) sound.Hold();
      });
}

// What the pause menu changes on the page: the sound's volume (kept in the page's storage, as
// the mute is) and full screen; its Save clip is there when the session has a game to clip.
// The page has no window size of its own, and ends only with its tab, so its menu has neither
// Size nor Quit.
class PageChoices final : public vorlimba::MenuActions {
 public:
  PageChoices(vorlimba::WebBackend& backend, vorlimba::PageSound& sound,
              const vorlimba::page::GameWatch& watch)
      : backend_(backend), sound_(sound), watch_(watch) {}

  vorlimba::MenuChoices Choices() const override {
    vorlimba::MenuChoices choices;
    choices.volume = sound_.Volume();
    choices.muted = sound_.Muted();
    if (backend_.FullscreenOffered() || backend_.fullscreen())
      choices.fullscreen = backend_.fullscreen();
    choices.can_quit = false;
    choices.can_clip = watch_.Clippable();
    return choices;
  }
  void SetVolume(int volume) override { sound_.SetVolume(volume); }
  void StepSize(int) override {}
  void SetFullScreen(bool on) override { backend_.SetFullscreen(on); }
  void SaveClip() override { watch_.SaveClip(); }

 private:
  vorlimba::WebBackend& backend_;
  vorlimba::PageSound& sound_;
  const vorlimba::page::GameWatch& watch_;
};

}  // namespace

int main() {
  // They live as long as the page: the game's loop never ends, and closing the tab ends
  // everything.
  static vorlimba::WebBackend backend;
  static vorlimba::PageSound sound;
  if (auto run = vorlimba::page::SharedRun()) {
    // The shared run: the viewer's choice at its end loads the page anew, to see it again or
    // to play a game of one's own.
    vorlimba::page::PageViewer viewer;
    vorlimba::PlaybackBackend playback(backend, std::move(*run), viewer);
    auto heard = Heard(sound);
    vorlimba::RunModule(vorlimba::kGame, playback, {nullptr, &heard});
  }
  // What every pump delivers is the session's log: each game's link, clip and kept run are
  // made of it. A test page hears it too, as a recording's lines.
  static vorlimba::SessionLog session;
  static vorlimba::page::WatcherSink watcher;
  static vorlimba::Recorder recorder(backend.watched() ? &watcher : nullptr, &session);
  static auto heard = Heard(sound);
  static vorlimba::page::GameWatch watch(vorlimba::kGame, session, heard);
  static PageChoices choices(backend, sound, watch);
  vorlimba::RunModule(vorlimba::kGame, backend, {&recorder, &watch, &choices});
}
