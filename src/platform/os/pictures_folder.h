// Where the player keeps pictures on a desktop of Linux and the like.
#pragma once

#include <string>

namespace vorlimba {

// The desktop's pictures folder, as the XDG user directories name it: XDG_PICTURES_DIR in
// `user-dirs.dirs` of `config_home` (XDG_CONFIG_HOME; when null, empty or relative, `home`'s
// .config), else `home`/Pictures. The file is read, never run: only the two forms the
// desktop writes there count, "$HOME/..." and an absolute path. Empty when `home` is null or
// empty and the file names no absolute folder.
std::string DesktopPicturesFolder(const char* home, const char* config_home);

}  // namespace vorlimba
