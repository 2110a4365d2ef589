# The layers of the program, each a library that sees only the headers it may use: its own and
# those of the layers below it. A layer's headers are offered through a directory of links
# made at configure time (its "view"), and that directory is the layer's only include path
# into src/, so an include of a header from a layer above does not build.
#
#   programs (vorlimba, vorlimba-sim, the page) may include everything
#   backends (sdl, virtual, web, win32,     their own folder, the window layer, the platform
#             replay)                       core, the system's helpers, the pictures (and the
#                                           virtual backend and the replay the key script)
#   key script (platform/script)            its own folder, the platform core, the helpers
#   window layer (platform/window)          its own folder, the platform core, the helpers,
#                                           the pictures
#   game                                    game/, platform/platform.h and the pictures' types
#   platform core                           platform/*.h, platform/sound/, the helpers, the
#                                           pictures
#   the system's helpers (platform/os)      their own folder
#   pictures                                pictures/

# vorlimba_layer_view(<name> <path>...): makes the view <name>, holding each <path> (a file or a
# folder, relative to src/) at the same place. Its directory is in VORLIMBA_VIEW_<name>.
function(vorlimba_layer_view name)
  set(view "${PROJECT_BINARY_DIR}/layers/${name}")
  file(REMOVE_RECURSE "${view}")
  foreach(path IN LISTS ARGN)
    get_filename_component(parent "${view}/${path}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    file(CREATE_LINK "${PROJECT_SOURCE_DIR}/src/${path}" "${view}/${path}" SYMBOLIC)
  endforeach()
  set(VORLIMBA_VIEW_${name} "${view}" PARENT_SCOPE)
endfunction()

file(GLOB platform_headers RELATIVE "${PROJECT_SOURCE_DIR}/src"
     CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/platform/*.h")
vorlimba_layer_view(pictures pictures)
vorlimba_layer_view(os platform/os)
vorlimba_layer_view(platform ${platform_headers} platform/sound)
vorlimba_layer_view(window platform/window)
vorlimba_layer_view(game game platform/platform.h pictures/picture.h)
vorlimba_layer_view(virtual platform/virtual)
vorlimba_layer_view(sdl platform/sdl)
vorlimba_layer_view(script platform/script)
vorlimba_layer_view(replay platform/replay)
vorlimba_layer_view(web platform/web)
vorlimba_layer_view(win32 platform/win32)
