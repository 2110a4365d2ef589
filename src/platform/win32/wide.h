// Text between the game's UTF-8 and the UTF-16 of Windows' own calls, and the system's words
// for its errors.
#pragma once

#include <string>
#include <string_view>

namespace vorlimba::win32 {

std::wstring Wide(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// The system's message for the error `code` (a DWORD), in UTF-8 on one line without its
// closing stop, as the game's own lines are; "error N" when the system has none.
std::string SystemErrorText(unsigned long code);

}  // namespace vorlimba::win32
