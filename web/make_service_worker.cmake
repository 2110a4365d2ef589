# Writes the site's service worker: SITE/service_worker.js from TEMPLATE, with the list of the
# site's files (FILES, names inside SITE separated by commas) and a build name made from their
# bytes, so that a build whose files differ in any byte has a cache of its own.
#
#   cmake -DSITE=dir -DTEMPLATE=file -DFILES=a,b,c -P make_service_worker.cmake
foreach(name SITE TEMPLATE FILES)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "make_service_worker.cmake needs -D${name}=...")
  endif()
endforeach()

string(REPLACE "," ";" FILES "${FILES}")
set(digests "")
set(names "'./'")
foreach(file IN LISTS FILES)
  if(NOT EXISTS "${SITE}/${file}")
    message(FATAL_ERROR "the site has no ${file}")
  endif()
  file(SHA256 "${SITE}/${file}" digest)
  string(APPEND digests "${file} ${digest}\n")
  string(APPEND names ", '${file}'")
endforeach()
string(SHA256 build "${digests}")
string(SUBSTRING "${build}" 0 16 VORLIMBA_SITE_BUILD)
set(VORLIMBA_SITE_FILES "${names}")
configure_file("${TEMPLATE}" "${SITE}/service_worker.js" @ONLY)
