# Debian's hardening flags, as Debian builds its own packages: dpkg-buildflags with every
# hardening feature (hardening=+all): a stack protector, the fortified C library calls
# (_FORTIFY_SOURCE), format string checks, and a read-only relocation table bound at load time
# (relro, bindnow). Only those flags are taken: optimisation, debug information and the path
# maps stay the project's own, so that rebuilds stay byte-identical. They leave what the
# programs compute unchanged.
#
# Not for the sanitizer build (the sanitizers check the same calls their own way) nor where
# dpkg-buildflags is missing (a system that is not Debian's, the page, the Windows build).
option(VORLIMBA_HARDENING "Build with Debian's hardening flags (from dpkg-buildflags)" ON)
if(NOT VORLIMBA_HARDENING OR VORLIMBA_SANITIZE OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()
find_program(VORLIMBA_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT VORLIMBA_DPKG_BUILDFLAGS)
  message(STATUS "dpkg-buildflags not found: building without Debian's hardening flags")
  return()
endif()

set(hardening_flags)
foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            "${VORLIMBA_DPKG_BUILDFLAGS}" --get ${kind}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  foreach(flag IN LISTS flags)
    if(flag MATCHES "^-(fstack-protector|fstack-clash-protection|fcf-protection|mbranch-protection|Wformat|Werror=format-security|[UD]_FORTIFY_SOURCE)")
      # The fortified calls need an optimising build; without one the C library only warns.
      if(flag MATCHES "_FORTIFY_SOURCE")
        add_compile_options("$<$<NOT:$<CONFIG:Debug>>:${flag}>")
      else()
        add_compile_options("${flag}")
      endif()
      list(APPEND hardening_flags "${flag}")
    elseif(flag MATCHES "^-Wl,-z,")
      add_link_options("${flag}")
      list(APPEND hardening_flags "${flag}")
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES hardening_flags)
message(STATUS "Debian's hardening flags: ${hardening_flags}")
