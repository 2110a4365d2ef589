// Vorlimba on a web page: runs the game on the page's canvas for as long as the tab is open.
#include "cues/cues.h"
#include "game/loop.h"
#include "game/state.h"
#include "platform/core.h"
#include "platform/recorder.h"
#include "platform/web/sound.h"
#include "platform/web/web_backend.h"

int main() {
  // They live as long as the page: Main never returns, and closing the tab ends everything.
  // The platform calls the game only through its timer handler; the game reaches the platform
  // only through the operations of platform.h. The core also asks whether a game is under
  // way, for only a game can be paused.
  static vorlimba::WebBackend backend;
  static vorlimba::Core core(backend, vorlimba::Timer1_Timer,
                             [] { return vorlimba::gs.InGame == vorlimba::kTrue; });
  // A test page hears what every pump delivers, as a recording the simulator can replay.
  static vorlimba::WatcherSink watcher;
  static vorlimba::Recorder recorder(watcher);
  if (backend.watched()) core.set_recorder(&recorder);
  // The sound hears each pass as its frame is first shown, and falls silent in a pause.
  static vorlimba::PageSound sound;
  static vorlimba::cues::CueObserver heard(
      [](uint64_t, uint32_t, vorlimba::CueSet cues) {
        if (!cues.empty()) sound.Play(cues);
      },
      [](bool held) {
        if (held) sound.Hold();
      });
  core.set_pass_observer(&heard);
  vorlimba::InstallCore(core);
  vorlimba::Main();
}
