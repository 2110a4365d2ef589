// Vorlimba on a web page: runs the game on the page's canvas for as long as the tab is open.
#include "cues/cues.h"
#include "game/loop.h"
#include "platform/core.h"
#include "platform/recorder.h"
#include "platform/web/sound.h"
#include "platform/web/web_backend.h"

int main() {
  // They live as long as the page: the game's loop never ends, and closing the tab ends
  // everything.
  static vorlimba::WebBackend backend;
  // A test page hears what every pump delivers, as a recording the simulator can replay.
  static vorlimba::WatcherSink watcher;
  static vorlimba::Recorder recorder(watcher);
  // The sound hears each pass as its frame is first shown, and falls silent in a pause.
  static vorlimba::PageSound sound;
  static vorlimba::cues::CueObserver heard(
      [](uint64_t, uint32_t, vorlimba::CueSet cues) {
        if (!cues.empty()) sound.Play(cues);
      },
      [](bool held) {
        if (held) sound.Hold();
      });
  vorlimba::RunModule(vorlimba::kGame, backend, {backend.watched() ? &recorder : nullptr, &heard});
}
