// The game's command line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlimba::app {

// The largest window factor anyone could ask for, on the command line or in the settings; what
// fits the screen is checked when the window opens.
inline constexpr int kMaxScale = 1000;

// What --replay takes for the latest game kept in the runs folder.
inline constexpr std::string_view kReplayLast = "last";

struct Options {
  bool help = false;
  bool version = false;
  std::optional<int> scale;           // the window's whole factor, 1 or more
  std::optional<std::string> record;  // write a recording of the game to this file
  std::optional<std::string> replay;  // show this recording, then play on
  bool mute = false;                  // start with the sound muted
};

struct ParseResult {
  Options options;
  std::string error;  // one line naming what is wrong; empty when the command line is good
};

// Reads the arguments after the program's name. Options take their value from the next
// argument; nothing is opened or looked up here.
ParseResult ParseOptions(const std::vector<std::string>& args);

// The help text printed by --help.
std::string Usage();

}  // namespace vorlimba::app
