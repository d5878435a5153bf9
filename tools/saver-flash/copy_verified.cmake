# Copies the emulator's files named in LIST from SRC to DST, each only after
# its SHA-256 matched the one kept in the repository. Run with cmake -P.
file(STRINGS "${LIST}" lines)
file(REMOVE_RECURSE "${DST}")
file(MAKE_DIRECTORY "${DST}")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^([0-9a-f]+)  (.+)$")
    continue()
  endif()
  set(expected ${CMAKE_MATCH_1})
  set(name ${CMAKE_MATCH_2})
  if(NOT EXISTS "${SRC}/${name}")
    message("The Flash emulator file ${SRC}/${name} is missing: run scripts/install-deps.sh")
    message(FATAL_ERROR "Flash emulator check failed")
  endif()
  file(SHA256 "${SRC}/${name}" actual)
  if(NOT actual STREQUAL expected)
    # One line, as it is (a fatal message would be wrapped).
    message("The Flash emulator file ${SRC}/${name} does not match its checksum in "
      "scripts/ruffle-files.sha256; remove ${SRC} and run scripts/install-deps.sh")
    message(FATAL_ERROR "Flash emulator check failed")
  endif()
  file(COPY "${SRC}/${name}" DESTINATION "${DST}")
endforeach()
