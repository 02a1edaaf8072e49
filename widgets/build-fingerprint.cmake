# Writes the plug-in's metadata with a build fingerprint: a digest of every
# source that shapes the drawn tiles, so the app can tell a new widget build and
# ask the host to reload all timelines once. Run with -DOUTPUT=... -DSOURCES=a|b
string(REPLACE "|" ";" SOURCES "${SOURCES}")
set(digest "")
foreach(source IN LISTS SOURCES)
  file(SHA256 "${source}" one)
  string(APPEND digest "${one}")
endforeach()
string(SHA256 fingerprint "${digest}")
string(SUBSTRING "${fingerprint}" 0 32 fingerprint)
set(content "{\n  \"PellowmarBuildFingerprint\": \"${fingerprint}\"\n}\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL content)
  file(WRITE "${OUTPUT}" "${content}")
endif()
