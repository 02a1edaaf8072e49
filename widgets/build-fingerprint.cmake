# Writes the plug-in's metadata with a build fingerprint: a digest of every
# file that shapes the drawn tiles, so the app can tell a new widget build and
# ask the host to reload all timelines once. The configuration intents'
# description goes in beside it, as it stands.
#
# Run with -DROOTS=<file listing the root sources, one a line>
#          -DSOURCE_DIR=<project source folder> -DBINARY_DIR=<build folder>
#          -DOUTPUT=<metadata file>
#          -DINPUTS=<list of the files digested> -DDEPFILE=<Ninja depfile>
#          -DINTENTS=<the configuration intents' JSON>
#
# The inputs are the roots, every header of ours they include (followed
# through further includes) and every file a generated root embeds. Files are
# named relative to the source folder, so that the same sources give the same
# fingerprint wherever they are built.
cmake_policy(VERSION 3.25)

file(STRINGS "${ROOTS}" roots)
set(inputs "")
set(pending "")
foreach(root IN LISTS roots)
  file(READ "${root}" text)
  if(text MATCHES [=[\.incbin \\"([^"]+)\\"]=])
    # A file compiled into the program: its bytes are what counts.
    list(APPEND inputs "${CMAKE_MATCH_1}")
  else()
    list(APPEND pending "${root}")
  endif()
endforeach()

# Quoted includes name a file from the source folder ("detection/slot-tile.h")
# or beside the including file. What the build generates (precompiled header
# stubs) is followed but not digested: only our own sources are.
set(visited "")
while(pending)
  list(POP_FRONT pending file)
  if(file IN_LIST visited)
    continue()
  endif()
  list(APPEND visited "${file}")
  cmake_path(IS_PREFIX BINARY_DIR "${file}" NORMALIZE generated)
  if(NOT generated)
    list(APPEND inputs "${file}")
  endif()
  get_filename_component(folder "${file}" DIRECTORY)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" name "${line}")
    foreach(candidate "${SOURCE_DIR}/${name}" "${folder}/${name}")
      if(EXISTS "${candidate}" AND NOT IS_DIRECTORY "${candidate}")
        get_filename_component(candidate "${candidate}" REALPATH)
        if(NOT candidate IN_LIST visited)
          list(APPEND pending "${candidate}")
        endif()
        break()
      endif()
    endforeach()
  endforeach()
endwhile()

set(named "")
foreach(input IN LISTS inputs)
  get_filename_component(input "${input}" REALPATH)
  file(RELATIVE_PATH relative "${SOURCE_DIR}" "${input}")
  list(APPEND named "${relative}")
endforeach()
list(REMOVE_DUPLICATES named)
list(SORT named)

set(digest "")
set(dependencies "")
foreach(relative IN LISTS named)
  file(SHA256 "${SOURCE_DIR}/${relative}" one)
  string(APPEND digest "${relative} ${one}\n")
  string(REPLACE " " "\\ " escaped "${SOURCE_DIR}/${relative}")
  string(APPEND dependencies " ${escaped}")
endforeach()
string(SHA256 fingerprint "${digest}")
string(SUBSTRING "${fingerprint}" 0 32 fingerprint)

# Written only when changed, so that nothing is rebuilt for an equal result.
function(write_if_changed path content)
  set(old "")
  if(EXISTS "${path}")
    file(READ "${path}" old)
  endif()
  if(NOT old STREQUAL content)
    file(WRITE "${path}" "${content}")
  endif()
endfunction()

file(READ "${INTENTS}" intents)
string(STRIP "${intents}" intents)
write_if_changed("${OUTPUT}"
  "{\n  \"PellowmarBuildFingerprint\": \"${fingerprint}\",\n  \"configurationIntents\": ${intents}\n}\n")
list(JOIN named "\n" listed)
write_if_changed("${INPUTS}" "${listed}\n")
string(REPLACE " " "\\ " target "${OUTPUT}")
file(WRITE "${DEPFILE}" "${target}:${dependencies}\n")
