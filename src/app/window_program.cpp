/*
 * Takes the game from its arguments to its exit status: options, launch, kept choices, window,
 * sound, then RunGame. Everything it tells the player goes through `program.say`. A window that
 * cannot open gives 1, while bad options, a failed launch, a scale too large for the screen or a
 * failure from RunGame give 2.
 */
#include "app/window_program.h"

#include <algorithm>

#include "app/launch.h"
#include "app/options.h"

namespace vorlimba::app {

int RunWindowProgram(const std::vector<std::string>& args, std::string_view version,
                     const WindowProgram& program) {
  const auto fail = [&](int status, std::string line) {
    std::replace(line.begin(), line.end(), '\n', ' ');  // the reason stays on one line
    program.say(WindowProgram::Line::Error, "vorlimba: " + line);
    return status;
  };
  const ParseResult parsed = ParseOptions(args);
  if (!parsed.error.empty()) return fail(2, parsed.error);
  // Help and version end here, before the settings or a window are touched; given both, only the
  // usage is printed.
  if (parsed.options.help) {
    program.say(WindowProgram::Line::Output, Usage());
    return 0;
  }
  if (parsed.options.version) {
    program.say(WindowProgram::Line::Output, "vorlimba " + std::string(version) + "\n");
    return 0;
  }

  Launch launch;
  if (const std::string failure = PrepareLaunch(parsed.options, version, launch);
      !failure.empty()) {
    return fail(2, failure);
  }
  KeptChoices kept(parsed.options, SettingsPathFromEnvironment(), [&](const std::string& line) {
    program.say(WindowProgram::Line::Warning, "vorlimba: " + line);
  });

  launch.warn = [&](const std::string& line) {
    program.say(WindowProgram::Line::Warning, "vorlimba: " + line);
  };

  OpenError error;
  const std::unique_ptr<Backend> window = program.open_window(kept.setup(), error);
  if (!window) {
    // `largest_scale` may be set only when --scale was given, because the message dereferences
    // that option. Asking for 9 where 4 fits tells the player both numbers.
    if (error.largest_scale) {
      return fail(2, "--scale " + std::to_string(*parsed.options.scale) +
                         " does not fit the screen (at most " +
                         std::to_string(*error.largest_scale) + " fits)");
    }
    return fail(1, "cannot open the window: " + error.reason);
  }
  // Without a sound device the game plays on, silent.
  std::string audio_failure;
  const std::unique_ptr<sound::Output> audio = program.open_sound(audio_failure);
  if (!audio) {
    // This warning does not pass through `fail`, so it flattens its own line breaks.
    std::replace(audio_failure.begin(), audio_failure.end(), '\n', ' ');
    program.say(WindowProgram::Line::Warning, "vorlimba: no sound: " + audio_failure);
  }
  // The pointer is null without a device; `audio` keeps ownership and is destroyed before `kept`.
  kept.SetSound(audio.get());
  kept.SetWindow(window->Sizing());
  if (const std::string failure = RunGame(*window, launch, audio.get(), &kept); !failure.empty()) {
    return fail(2, failure);
  }
  return 0;
}

}  // namespace vorlimba::app
