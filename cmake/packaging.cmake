# Installing the game as a desktop program, and packing it for Debian.
#
# `cmake --install` puts, besides bin/vorlimba and bin/vorlimba-sim, under share/:
#   applications/io.github.vorlimba.vorlimba.desktop   the menu entry
#   icons/hicolor/NxN/apps/io.github.vorlimba.vorlimba.png  the icon, N = 16 to 512
#   metainfo/io.github.vorlimba.vorlimba.metainfo.xml  the software centre's description
#   man/man6/vorlimba.6.gz, man/man1/vorlimba-sim.1.gz the manual pages
#   doc/vorlimba/copyright                              the licences of the code and the font
#   doc/vorlimba/changelog.gz                           what each release brought
# `cpack -G DEB` in the build tree packs all that into vorlimba_<version>_<arch>.deb, with the
# two programs in /usr/games, where Debian keeps its games. Two packs of one commit give the
# same bytes: the package's timestamps are those of the last commit (see cpack_options.cmake).

# The application's id names the desktop entry, the icon and the metainfo alike, so that
# software centres can tie them together.
set(VORLIMBA_APP_ID "io.github.vorlimba.vorlimba")
# The release's date, for the metainfo: the heading of this version's section of CHANGELOG.md.
set(changelog_md "${PROJECT_SOURCE_DIR}/CHANGELOG.md")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${changelog_md}")
file(STRINGS "${changelog_md}" release_heading
     REGEX "^## ${PROJECT_VERSION} \\([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]\\)$")
if(NOT release_heading)
  message(FATAL_ERROR "CHANGELOG.md has no section '## ${PROJECT_VERSION} (YYYY-MM-DD)' for "
                      "this version")
endif()
string(REGEX REPLACE ".*\\((.*)\\)$" "\\1" VORLIMBA_RELEASE_DATE "${release_heading}")
set(VORLIMBA_HOMEPAGE "https://github.com/vorlimba/vorlimba"
    CACHE STRING "The project's home page, for the package and the metainfo")
set(VORLIMBA_SCREENSHOT_URL
    "https://raw.githubusercontent.com/vorlimba/vorlimba/main/docs/stage1.png"
    CACHE STRING "Where software centres download docs/stage1.png from")
set(VORLIMBA_PACKAGE_MAINTAINER "The Vorlimba developers <vorlimba@example.org>"
    CACHE STRING "The Debian package's Maintainer field")
# docs/stage1.png: the simulator's 180 x 180 frame, scaled 3 times.
set(VORLIMBA_SCREENSHOT_SIZE 540)
# The icon's sizes, each drawn at its own size (assets/make_pictures.py).
set(VORLIMBA_ICON_SIZES 16 32 48 64 128 256 512)

set(packaging_dir "${PROJECT_SOURCE_DIR}/packaging")
set(VORLIMBA_DESKTOP_FILE "${packaging_dir}/${VORLIMBA_APP_ID}.desktop")
set(VORLIMBA_METAINFO_FILE "${PROJECT_BINARY_DIR}/packaging/${VORLIMBA_APP_ID}.metainfo.xml")
configure_file("${packaging_dir}/${VORLIMBA_APP_ID}.metainfo.xml.in" "${VORLIMBA_METAINFO_FILE}"
               @ONLY)

# The copyright file in machine-readable form: the game under MIT, the glyphs baked from
# IPA P Gothic under the IPA Font License, whose text is taken from the font's own licence file.
file(READ "${PROJECT_SOURCE_DIR}/LICENSE" mit_text)
string(REGEX REPLACE "\n\nThe glyph data.*" "" mit_text "${mit_text}")
string(REGEX REPLACE "^MIT License\n\n[^\n]*\n\n" "" mit_text "${mit_text}")
string(STRIP "${mit_text}" mit_text)
string(REPLACE "\n\n" "\n.\n" mit_text "${mit_text}")
string(REPLACE "\n" "\n " mit_text " ${mit_text}")
file(READ "${PROJECT_SOURCE_DIR}/assets/font/LICENSE" font_licence)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${PROJECT_SOURCE_DIR}/LICENSE" "${PROJECT_SOURCE_DIR}/assets/font/LICENSE")
string(REGEX MATCH "\nLicense: IPA-1\n [^\n]*(\n [^\n]*)*" ipa_text "${font_licence}")
if(NOT ipa_text)
  message(FATAL_ERROR "assets/font/LICENSE holds no IPA-1 licence paragraph")
endif()
string(REGEX REPLACE "^\nLicense: IPA-1\n" "" ipa_text "${ipa_text}")
set(VORLIMBA_COPYRIGHT_FILE "${PROJECT_BINARY_DIR}/packaging/copyright")
configure_file("${packaging_dir}/copyright.in" "${VORLIMBA_COPYRIGHT_FILE}" @ONLY)

# The manual pages and the changelog are installed compressed, as Debian and man(1) expect:
# gzip -9 for the smallest files, -n so that no name or time is kept in them.
find_program(VORLIMBA_GZIP gzip REQUIRED)
set(VORLIMBA_CHANGELOG "${packaging_dir}/changelog")
set(VORLIMBA_MAN_PAGES "${PROJECT_SOURCE_DIR}/docs/man/vorlimba-sim.1")
if(TARGET vorlimba)
  list(APPEND VORLIMBA_MAN_PAGES "${PROJECT_SOURCE_DIR}/docs/man/vorlimba.6")
endif()
set(compressed_docs)
foreach(source IN LISTS VORLIMBA_CHANGELOG VORLIMBA_MAN_PAGES)
  get_filename_component(name "${source}" NAME)
  set(copy "${PROJECT_BINARY_DIR}/packaging/${name}")
  add_custom_command(
    OUTPUT "${copy}.gz"
    COMMAND "${CMAKE_COMMAND}" -E copy "${source}" "${copy}"
    COMMAND "${VORLIMBA_GZIP}" -9 -n -f "${copy}"
    DEPENDS "${source}"
    COMMENT "Compressing ${name}"
    VERBATIM)
  list(APPEND compressed_docs "${copy}.gz")
  if(source STREQUAL VORLIMBA_CHANGELOG)
    install(FILES "${copy}.gz" DESTINATION "${CMAKE_INSTALL_DOCDIR}")
  else()
    string(REGEX REPLACE ".*\\.([0-9])$" "\\1" section "${name}")
    install(FILES "${copy}.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man${section}")
  endif()
endforeach()
add_custom_target(vorlimba_compressed_docs ALL DEPENDS ${compressed_docs})
install(FILES "${VORLIMBA_COPYRIGHT_FILE}" DESTINATION "${CMAKE_INSTALL_DOCDIR}")

# Without the window there is no game to start, and so nothing for a menu to offer.
if(TARGET vorlimba)
  install(FILES "${VORLIMBA_DESKTOP_FILE}" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
  install(FILES "${VORLIMBA_METAINFO_FILE}" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
  foreach(size IN LISTS VORLIMBA_ICON_SIZES)
    install(FILES "${PROJECT_SOURCE_DIR}/assets/icons/vorlimba-${size}.png"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps"
            RENAME "${VORLIMBA_APP_ID}.png")
  endforeach()
endif()

# The packaged programs lose their .comment sections (the compiler's name and version, which
# every object file adds), as Debian strips its own programs; their code is left as it is.
if(CMAKE_OBJCOPY)
  set(packaged_programs "$<TARGET_FILE_NAME:vorlimba-sim>")
  if(TARGET vorlimba)
    list(APPEND packaged_programs "$<TARGET_FILE_NAME:vorlimba>")
  endif()
  install(CODE "
    foreach(program ${packaged_programs})
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/games/\${program}\"
                      RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR \"objcopy failed on \${program}\")
      endif()
    endforeach()"
    COMPONENT games EXCLUDE_FROM_ALL)
endif()

# `cmake --build build --target uninstall` removes what `cmake --install build` put in place,
# as build/install_manifest.txt lists it.
add_custom_target(uninstall
  COMMAND "${CMAKE_COMMAND}" "-DMANIFEST=${PROJECT_BINARY_DIR}/install_manifest.txt"
          -P "${PROJECT_SOURCE_DIR}/cmake/uninstall.cmake"
  COMMENT "Removing the installed files that install_manifest.txt lists"
  VERBATIM)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorlimba)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "The Vorlimba developers")
set(CPACK_PACKAGE_CONTACT "${VORLIMBA_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small arcade shooting game against invaders and a boss")
# Debian shows the long description as it is written: lines of less than 80 characters.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Move a cannon along the bottom of a small black playfield and shoot at two"
  "formations of invaders that march sideways, step down at the turns and drop"
  "shots, while three shields of blocks crumble between you. An energy gauge"
  "runs down every second and with every hit. Three stages, the last with a"
  "bouncing boss and its laser, and an ending."
  "Played with the arrow keys, Space and Return.")
set(CPACK_PACKAGE_HOMEPAGE_URL "${VORLIMBA_HOMEPAGE}")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VORLIMBA_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VORLIMBA_HOMEPAGE}")
# The run-time dependencies (SDL2 and the C++ run time) come from the binary itself.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The package holds everything a plain install does, but takes the programs from the `games`
# component (their /usr/games copies) in place of `programs` (bin/).
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};Unspecified;/"
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};games;/")
# Read by cpack itself when it packs: sets SOURCE_DATE_EPOCH when the builder has not.
set(CPACK_PROJECT_CONFIG_FILE "${packaging_dir}/cpack_options.cmake")
set(CPACK_VORLIMBA_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
set(CPACK_VORLIMBA_CHANGELOG "${VORLIMBA_CHANGELOG}")
include(CPack)
