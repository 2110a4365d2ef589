// A new file in a folder of the player's: written whole under a temporary name first, then
// given the first name of a row (vorlimba-...-2, -3, ...) that no file has yet. A reader never
// sees half a file, and no file is ever replaced. Kept games, screenshots and clips are saved
// this way.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace vorlimba {

// How many names of a row are tried, the first to the last: a row of names is one second's.
inline constexpr int kNewFileNames = 999;

// The names a new file may take.
struct NewFileNames {
  // The `n`th name to try, from 1 to kNewFileNames.
  std::function<std::string(int n)> nth;
  // The end of the file's name, without its dot ("png"), which its temporary name carries too:
  // .vorlimba-XXXXXXXX.png.part, X a hex digit.
  std::string_view extension;
  // The ends of every kind of file saved into the folder: the temporary files that writes of
  // any of them cut short (a program killed half-way) are taken away before the file is
  // written. Empty: those of this kind alone.
  std::span<const std::string_view> kinds = {};
};

// Writes the file's bytes to `fd`, all of them: 0, or why not as an errno value.
using FillNewFile = std::function<int(int fd)>;

enum class NewFileFailure {
  kNone,
  kWrite,       // the temporary file could not be made, or not written whole
  kName,        // it was written, but the system gave it no name
  kNoFreeName,  // every name of the row was taken
};

struct NewFile {
  std::string path;  // `folder` joined to the file's name; empty on failure
  NewFileFailure failure = NewFileFailure::kNone;
  std::string reason;  // the system's words for the failure; empty for kNoFreeName
};

// Writes a new file with `fill` into `folder`, which is there already, under the first name of
// `names` that no file has. A failure leaves no file behind. The temporary file is locked while
// it is written, so that another program saving into the folder at the same time never takes
// it for one left behind (Windows refuses to remove a file that is open elsewhere by itself).
NewFile WriteNewFile(const std::string& folder, const NewFileNames& names, const FillNewFile& fill);

}  // namespace vorlimba
