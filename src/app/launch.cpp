#include "app/launch.h"

#include <cstdlib>
#include <ctime>
#include <utility>

#include "app/frame_log.h"
#include "cues/cues.h"
#include "game/loop.h"
#include "platform/core.h"
#include "platform/replay/replay.h"
#include "platform/script/link.h"
#include "platform/script/script.h"

namespace vorlimba::app {

std::string PrepareLaunch(const Options& options, std::string_view version, Launch& launch) {
  // A recording to show (a file, or a run's link) is read whole before the window opens: a bad
  // one is told at once, in the simulator's words.
  if (options.replay) {
    ScriptResult script = LoadRecordingOrLink(*options.replay);
    if (!script.error.empty()) return script.error;
    launch.replay = true;
    launch.recording = std::move(script.events);
  }
  if (options.record) {
    std::string failure;
    launch.record_file = RecordingFile::Create(
        *options.record, RecordingOpening(version, std::time(nullptr)), failure);
    if (!launch.record_file) return failure;
  }
  return {};
}

KeptChoices::KeptChoices(const Options& options, std::string path, Warn warn)
    : warn_(std::move(warn)), keeper_(path) {
  const LoadedSettings saved = keeper_.Load();
  for (const std::string& warning : saved.warnings)
    warn_(warning);
  settings_ = saved.settings;
  setup_.scale = options.scale;
  setup_.saved_scale = saved.settings.scale;
  setup_.fullscreen = !options.scale && saved.settings.fullscreen;
  setup_.on_change = [this](const WindowChoice& choice) {
    settings_.scale = choice.scale;
    settings_.fullscreen = choice.fullscreen;
    Save();
  };
  muted_ = options.mute || saved.settings.muted;
  setup_.on_mute = [this] {
    muted_ = !muted_;
    if (sound_ != nullptr) sound_->SetMuted(muted_);
    settings_.muted = muted_;
    Save();
  };
}

void KeptChoices::SetSound(sound::Output* sound) {
  sound_ = sound;
  if (sound_ == nullptr) return;
  sound_->SetVolume(settings_.volume);
  sound_->SetMuted(muted_);
}

void KeptChoices::Save() {
  const std::string failure = keeper_.Save(settings_);
  if (!failure.empty()) warn_(failure);
}

std::string RunGame(Backend& window, Launch& launch, sound::Output* sound) {
  Backend* backend = &window;
  std::unique_ptr<ReplayBackend> replay;
  if (launch.replay) {
    replay = std::make_unique<ReplayBackend>(*backend, std::move(launch.recording));
    backend = replay.get();
  }
  // For the tests that watch the window from outside: which iteration each frame shows.
  std::unique_ptr<FrameLog> frame_log;
  if (const char* path = std::getenv("VORLIMBA_FRAME_LOG"); path != nullptr && *path != '\0') {
    std::string failure;
    frame_log = FrameLog::Create(*backend, path, failure);
    if (!frame_log) return failure;
    backend = frame_log.get();
  }

  std::unique_ptr<Recorder> recorder;
  if (launch.record_file) recorder = std::make_unique<Recorder>(*launch.record_file);
  // The sound hears each pass as its frame is first shown, and falls silent in a pause.
  cues::CueObserver heard(
      [sound](uint64_t, uint32_t, CueSet cues) {
        if (sound == nullptr) return;
        if (!cues.empty()) sound->Play(cues);
        sound->Tick();
      },
      [sound](bool held) {
        if (sound != nullptr && held) sound->Hold();
      });
  RunModule(kGame, *backend, {recorder.get(), &heard});
  return {};
}

}  // namespace vorlimba::app
