# The portable distribution: one archive (CPack, TGZ) that starts wherever it is
# unpacked: the programs and the widget extension under bin/, the views'
# resources, the release it holds and the desktop entry under share/, and an
# installer that puts it under the user's home and marks the folder as ours.
# The app finds everything relative to its own program. Only a distribution
# build starts the update framework; a build from source is a local build and
# never looks for updates.
option(PELLOWMAR_DISTRIBUTION_BUILD "Build the portable distribution that updates itself from the update feed" OFF)
set(PELLOWMAR_RELEASE_VERSION "${PROJECT_VERSION}" CACHE STRING "Release version of the app (1.2.3, 1.2.3-beta.1, 1.2.3-rc.1)")
set(PELLOWMAR_BUILD_NUMBER "0" CACHE STRING "Build number of the app; every published build has a larger one")
set(PELLOWMAR_UPDATE_FEED_URL "" CACHE STRING "Update feed of the portable distribution (https)")
set(PELLOWMAR_UPDATE_PUBLIC_KEY "" CACHE STRING "Ed25519 public key that signs the portable archives: 32 raw bytes, Base64")

if(PELLOWMAR_DISTRIBUTION_BUILD AND (PELLOWMAR_UPDATE_FEED_URL STREQUAL "" OR PELLOWMAR_UPDATE_PUBLIC_KEY STREQUAL ""))
  message(FATAL_ERROR "A distribution build needs PELLOWMAR_UPDATE_FEED_URL and PELLOWMAR_UPDATE_PUBLIC_KEY")
endif()
if(PELLOWMAR_DISTRIBUTION_BUILD)
  set(PELLOWMAR_DISTRIBUTION_BUILD_VALUE true)
else()
  set(PELLOWMAR_DISTRIBUTION_BUILD_VALUE false)
endif()
configure_file(${PROJECT_SOURCE_DIR}/packaging/update-build-configuration.h.in
  ${PROJECT_BINARY_DIR}/generated/packaging/update-build-configuration.h @ONLY)

if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
  set(PELLOWMAR_UPDATE_PLATFORM linux-x86_64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "aarch64|arm64")
  set(PELLOWMAR_UPDATE_PLATFORM linux-aarch64)
else()
  set(PELLOWMAR_UPDATE_PLATFORM linux-unknown)
endif()
# Which release the archive holds; an update checks it against what the feed
# signed before it installs the archive.
configure_file(${PROJECT_SOURCE_DIR}/packaging/release.json.in
  ${PROJECT_BINARY_DIR}/generated/packaging/release.json @ONLY)

# Portable layout: the programs and the widget extension side by side in bin/,
# where each looks for the others first.
if(TARGET pellowmar)
  install(TARGETS pellowmar RUNTIME DESTINATION bin)
endif()
if(TARGET pellowmar-widget-host)
  install(TARGETS pellowmar-widget-host RUNTIME DESTINATION bin)
endif()
if(TARGET PellowmarWidgets)
  install(TARGETS PellowmarWidgets LIBRARY DESTINATION bin)
endif()
if(PELLOWMAR_UI_RESOURCES)
  install(DIRECTORY ${PELLOWMAR_UI_RESOURCES}/ DESTINATION share/pellowmar/resources)
endif()
install(FILES ${PROJECT_BINARY_DIR}/generated/packaging/release.json DESTINATION share/pellowmar)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/dev.pellowmar.app.desktop DESTINATION share/applications)
install(PROGRAMS ${PROJECT_SOURCE_DIR}/packaging/install-portable.sh DESTINATION .)
# The last install step: the list of every file installed above, itself among
# them (platform/portable-install-contents.h). An update replaces an install
# only while it holds nothing but these and the installer's marker, so that a
# marker planted in a folder of other programs never takes them with it.
install(CODE [[
  set(pellowmar_root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  set(pellowmar_list share/pellowmar/archive-files.txt)
  set(pellowmar_files ${pellowmar_list})
  foreach(pellowmar_installed IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
    file(RELATIVE_PATH pellowmar_relative "${pellowmar_root}" "${pellowmar_installed}")
    list(APPEND pellowmar_files "${pellowmar_relative}")
  endforeach()
  list(REMOVE_DUPLICATES pellowmar_files)
  list(SORT pellowmar_files)
  list(JOIN pellowmar_files "\n" pellowmar_text)
  file(WRITE "${pellowmar_root}/${pellowmar_list}" "${pellowmar_text}\n")
]])

set(CPACK_GENERATOR TGZ)
set(CPACK_PACKAGE_NAME pellowmar)
set(CPACK_PACKAGE_VENDOR pellowmar)
set(CPACK_PACKAGE_VERSION "${PELLOWMAR_RELEASE_VERSION}")
# One top folder: the updater installs an archive by exchanging that folder with
# the install.
set(CPACK_PACKAGE_FILE_NAME "pellowmar-${PELLOWMAR_RELEASE_VERSION}-${PELLOWMAR_UPDATE_PLATFORM}")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
