// What the waveOut sound device's failures mean, said in plain words: Windows' own texts for
// them ("There is no driver installed on your system!", "A device ID has been used that is out
// of range for your system.") tell a player little.
#pragma once

#include <string>
#include <string_view>

namespace vorlimba::win32 {

// The reason for the waveOut result `code` (an MMRESULT), as the end of a line that begins
// "no sound: ": plain words for the failures a player meets, else Windows' `system_text` for it
// (which may be empty) with the code.
std::string WaveOutTrouble(unsigned code, std::string_view system_text);

}  // namespace vorlimba::win32
