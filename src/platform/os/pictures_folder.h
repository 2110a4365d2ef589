// Where the player keeps pictures on a desktop of Linux and the like.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vorlimba {

// The desktop's pictures folder, as the XDG user directories name it: XDG_PICTURES_DIR in
// `user-dirs.dirs` of `config_home` (XDG_CONFIG_HOME; when null, empty or relative, `home`'s
// .config), else `home`/Pictures. The file is read, never run: only the two forms the
// desktop writes there count, "$HOME/..." and an absolute path. Empty when `home` is null or
// empty and the file names no absolute folder. Only a regular file of at most kUserDirsLimit
// bytes is read: a FIFO, a device or a link to one is never waited on.
std::string DesktopPicturesFolder(const char* home, const char* config_home);

// The most of user-dirs.dirs that is read: the desktop writes a few hundred bytes there, and a
// larger file (a link to /dev/zero) is not the desktop's.
inline constexpr size_t kUserDirsLimit = 65536;

// The pictures folder that the text of a user-dirs.dirs names, by the rules above (`home`:
// what "$HOME" stands for, empty when there is none); nothing when it names none.
std::optional<std::string> PicturesFolderInUserDirs(std::string_view text, const std::string& home);

}  // namespace vorlimba
