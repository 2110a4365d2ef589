#include "app/launch.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "app/frame_log.h"
#include "app/kept_runs.h"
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
  launch.version = std::string(version);
  if (options.replay) {
    // "last" is the latest game kept (a file of that name is ./last).
    std::string source = *options.replay;
    if (source == kReplayLast) {
      const LatestRun latest = FindLatestRun(RunsFolderFromEnvironment());
      if (!latest.error.empty()) return latest.error;
      source = latest.path;
    }
    ScriptResult script = LoadRecordingOrLink(source);
    if (!script.error.empty()) return script.error;
    launch.replay = true;
    launch.recording = std::move(script.events);
  } else {
    launch.runs_folder = RunsFolderFromEnvironment();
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
  setup_.keys = KeyBindings(saved.settings.keys);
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

MenuChoices KeptChoices::Choices() const {
  MenuChoices choices;
  choices.volume = settings_.volume;
  choices.muted = muted_;
  if (window_ != nullptr) {
    const WindowChoice window = window_->Chosen();
    choices.size = window.scale;
    choices.fullscreen = window.fullscreen;
  }
  choices.can_quit = true;
  return choices;
}

void KeptChoices::SetVolume(int volume) {
  if (volume == settings_.volume) return;
  settings_.volume = volume;
  if (sound_ != nullptr) sound_->SetVolume(volume);
  Save();
}

void KeptChoices::StepSize(int step) {
  // As the player's keys for the window do, and kept as theirs are.
  if (window_ != nullptr)
    ActOnWindowKey(step > 0 ? WindowKey::Grow : WindowKey::Shrink, *window_, setup_.on_change);
}

void KeptChoices::SetFullScreen(bool on) {
  if (window_ != nullptr && window_->Chosen().fullscreen != on)
    ActOnWindowKey(WindowKey::ToggleFullScreen, *window_, setup_.on_change);
}

void KeptChoices::Save() {
  const std::string failure = keeper_.Save(settings_);
  if (!failure.empty()) warn_(failure);
}

std::string RunGame(Backend& window, Launch& launch, sound::Output* sound, MenuActions* choices) {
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

  // Each game is kept, from the session's log of what every pump delivered.
  std::unique_ptr<RunKeeper> keeper;
  if (!launch.replay && !launch.runs_folder.empty()) {
    auto warn = launch.warn ? launch.warn : [](const std::string& line) {
      std::fprintf(stderr, "vorlimba: %s\n", line.c_str());
    };
    keeper = std::make_unique<RunKeeper>(launch.runs_folder, launch.version, warn);
  }
  std::unique_ptr<Recorder> recorder;
  if (launch.record_file || keeper) {
    recorder =
        std::make_unique<Recorder>(launch.record_file.get(), keeper ? &keeper->log() : nullptr);
  }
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
  // The keeper watches the same passes as the sound.
  struct BothHear final : PassObserver {
    PassObserver* first;
    PassObserver* second;
    BothHear(PassObserver* a, PassObserver* b) : first(a), second(b) {}
    void FrameShown(uint64_t iteration, uint32_t now) override {
      first->FrameShown(iteration, now);
      if (second != nullptr) second->FrameShown(iteration, now);
    }
    void Held(bool held) override {
      first->Held(held);
      if (second != nullptr) second->Held(held);
    }
  } observers(&heard, keeper.get());
  RunModule(kGame, *backend, {recorder.get(), &observers, choices});
  if (keeper) keeper->Closed();
  return {};
}

}  // namespace vorlimba::app
