// Vorlimba on Windows: opens the window and runs the game until the window is closed.
//
// A program of the GUI subsystem: it opens no console window of its own, and what it has to
// say (--help, --version, errors) reaches the console it was started from, or a message box.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/launch.h"
#include "app/options.h"
#include "app/settings.h"
#include "cues/cues.h"
#include "platform/win32/audio.h"
#include "platform/win32/console.h"
#include "platform/win32/win32_backend.h"

#ifndef VORLIMBA_VERSION
#error "the build defines VORLIMBA_VERSION"
#endif

namespace {

using vorlimba::win32::Stream;
using vorlimba::win32::TellPlayer;

int Fail(int status, std::string line) {
  std::replace(line.begin(), line.end(), '\n', ' ');  // the reason stays on one line
  TellPlayer(Stream::Error, "vorlimba: " + line + "\r\n");
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const vorlimba::app::ParseResult parsed =
      vorlimba::app::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.error.empty()) return Fail(2, parsed.error);
  if (parsed.options.help) {
    TellPlayer(Stream::Output, vorlimba::app::Usage());
    return 0;
  }
  if (parsed.options.version) {
    TellPlayer(Stream::Output, "vorlimba " VORLIMBA_VERSION "\n");
    return 0;
  }

  vorlimba::app::Launch launch;
  if (const std::string failure =
          vorlimba::app::PrepareLaunch(parsed.options, VORLIMBA_VERSION, launch);
      !failure.empty()) {
    return Fail(2, failure);
  }

  // The window opens as the player left it, unless the command line says otherwise: --scale
  // asks for a window of that size.
  const std::string settings_path = vorlimba::app::SettingsPathFromEnvironment();
  const vorlimba::app::LoadedSettings saved = vorlimba::app::LoadSettings(settings_path);
  for (const std::string& warning : saved.warnings)
    TellPlayer(Stream::Warning, "vorlimba: " + warning + "\n");
  vorlimba::app::Settings settings = saved.settings;
  vorlimba::app::SettingsKeeper keeper(settings_path);
  vorlimba::WindowSetup setup;
  setup.scale = parsed.options.scale;
  setup.saved_scale = saved.settings.scale;
  setup.fullscreen = !parsed.options.scale && saved.settings.fullscreen;
  setup.on_change = [&settings, &keeper](const vorlimba::WindowChoice& choice) {
    settings.scale = choice.scale;
    settings.fullscreen = choice.fullscreen;
    const std::string failure = keeper.Save(settings);
    if (!failure.empty()) TellPlayer(Stream::Warning, "vorlimba: " + failure + "\n");
  };
  // M mutes and unmutes, and the choice is kept; --mute only starts this run muted.
  std::unique_ptr<vorlimba::sound::Output> audio;
  bool muted = parsed.options.mute || saved.settings.muted;
  setup.on_mute = [&settings, &keeper, &audio, &muted] {
    muted = !muted;
    if (audio) audio->SetMuted(muted);
    settings.muted = muted;
    const std::string failure = keeper.Save(settings);
    if (!failure.empty()) TellPlayer(Stream::Warning, "vorlimba: " + failure + "\n");
  };

  vorlimba::win32::OpenError error;
  std::unique_ptr<vorlimba::win32::Win32Backend> window =
      vorlimba::win32::Win32Backend::Create(setup, error);
  if (!window) {
    if (error.largest_scale) {
      return Fail(2, "--scale " + std::to_string(*parsed.options.scale) +
                         " does not fit the screen (at most " +
                         std::to_string(*error.largest_scale) + " fits)");
    }
    return Fail(1, "cannot open the window: " + error.reason);
  }
  // Without a sound device the game plays on, silent.
  std::string audio_failure;
  audio = vorlimba::win32::OpenWin32Audio(audio_failure);
  if (audio) {
    audio->SetVolume(settings.volume);
    audio->SetMuted(muted);
  } else {
    TellPlayer(Stream::Warning, "vorlimba: no sound: " + audio_failure + "\n");
  }
  // The sound hears each pass as its frame is first shown, and falls silent in a pause.
  vorlimba::cues::CueObserver heard(
      [&audio](uint64_t, uint32_t, vorlimba::CueSet cues) {
        if (!audio) return;
        if (!cues.empty()) audio->Play(cues);
        audio->Tick();
      },
      [&audio](bool held) {
        if (audio && held) audio->Hold();
      });
  return Fail(2, vorlimba::app::RunGame(*window, launch, &heard));
}
