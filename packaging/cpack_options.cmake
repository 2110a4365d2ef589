# Read by cpack when it packs (CPACK_PROJECT_CONFIG_FILE), after CPackConfig.cmake.
#
# Two packages built from one commit must be byte for byte the same. cpack stamps every file
# of the package, and the package itself, with SOURCE_DATE_EPOCH when it is set; a builder who
# sets it (a distribution's build service) is obeyed. Otherwise it is the last commit's time,
# or, outside a git checkout, the time of the changelog's newest entry, as dpkg would take it.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  return()
endif()

set(epoch "")
find_program(git_program git)
if(git_program)
  execute_process(COMMAND "${git_program}" -C "${CPACK_VORLIMBA_SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE status ERROR_QUIET)
  if(NOT status EQUAL 0)
    set(epoch "")
  endif()
endif()
if(NOT epoch MATCHES "^[0-9]+$")
  execute_process(COMMAND dpkg-parsechangelog -l "${CPACK_VORLIMBA_CHANGELOG}" -S Timestamp
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE status ERROR_QUIET)
endif()
if(NOT epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "cannot tell the package's date: no git commit, and dpkg-parsechangelog "
                      "cannot read ${CPACK_VORLIMBA_CHANGELOG}; set SOURCE_DATE_EPOCH")
endif()
set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
