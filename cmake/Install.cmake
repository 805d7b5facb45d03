# Installing and packaging. The bundle keeps its shape under <prefix>/lib/velmora, so the program
# still finds its helpers and demonstration shows two folders above itself; <prefix>/bin/velmora
# is a link to it. `cpack -G DEB` in the build folder makes the Debian package from these rules.

set(VELMORA_INSTALL_HOME "lib/velmora")
set(VELMORA_INSTALL_BUNDLE "${VELMORA_INSTALL_HOME}/Velmora.app/Contents")

# `cmake --install` and cpack take what was built; they do not start a build of everything.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(TARGETS velmora RUNTIME DESTINATION "${VELMORA_INSTALL_BUNDLE}/MacOS")
if(TARGET corvane)
  install(TARGETS corvane RUNTIME DESTINATION "${VELMORA_INSTALL_BUNDLE}/Helpers")
endif()
if(TARGET quaverloom)
  install(TARGETS quaverloom RUNTIME DESTINATION "${VELMORA_INSTALL_BUNDLE}/Helpers")
endif()
if(TARGET kestrune)
  install(TARGETS kestrune RUNTIME DESTINATION "${VELMORA_INSTALL_BUNDLE}/Helpers/ORAVI Kestrune.app/Contents/MacOS")
endif()
if(TARGET liveboard)
  install(TARGETS liveboard RUNTIME DESTINATION "${VELMORA_INSTALL_HOME}/ORAVI Liveboard.app/Contents/MacOS")
endif()
# The demonstration worksheets with the audio generated for them at build time.
install(DIRECTORY "${VELMORA_BUNDLE_RESOURCES}/Demo" DESTINATION "${VELMORA_INSTALL_BUNDLE}/Resources")

# The command on the path: a relative link, so the installed tree can move as a whole.
file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/install")
file(CREATE_LINK "../${VELMORA_INSTALL_BUNDLE}/MacOS/velmora" "${CMAKE_BINARY_DIR}/install/velmora" SYMBOLIC)
install(FILES "${CMAKE_BINARY_DIR}/install/velmora" DESTINATION bin)

# Manual page (compressed, as Debian keeps them), bash completion, desktop entry and icon.
find_program(VELMORA_GZIP gzip REQUIRED)
add_custom_command(
  OUTPUT "${CMAKE_BINARY_DIR}/install/velmora.1.gz"
  COMMAND "${VELMORA_GZIP}" -9n -c "${CMAKE_SOURCE_DIR}/docs/velmora.1" > "${CMAKE_BINARY_DIR}/install/velmora.1.gz"
  DEPENDS "${CMAKE_SOURCE_DIR}/docs/velmora.1"
  COMMENT "Compressing the manual page")
add_custom_command(
  OUTPUT "${CMAKE_BINARY_DIR}/install/changelog.gz"
  COMMAND "${VELMORA_GZIP}" -9n -c "${CMAKE_SOURCE_DIR}/docs/changelog" > "${CMAKE_BINARY_DIR}/install/changelog.gz"
  DEPENDS "${CMAKE_SOURCE_DIR}/docs/changelog"
  COMMENT "Compressing the change log")
add_custom_target(velmora_install_files ALL
  DEPENDS "${CMAKE_BINARY_DIR}/install/velmora.1.gz" "${CMAKE_BINARY_DIR}/install/changelog.gz")
install(FILES "${CMAKE_BINARY_DIR}/install/velmora.1.gz" DESTINATION share/man/man1)
install(FILES "${CMAKE_SOURCE_DIR}/docs/velmora.bash-completion" DESTINATION share/bash-completion/completions
        RENAME velmora)
install(FILES "${CMAKE_SOURCE_DIR}/docs/copyright" DESTINATION share/doc/velmora)
install(FILES "${CMAKE_BINARY_DIR}/install/changelog.gz" DESTINATION share/doc/velmora)
if(VELMORA_HAS_WINDOW)
  install(FILES "${CMAKE_SOURCE_DIR}/src/app/window/velmora.desktop" DESTINATION share/applications)
  install(FILES "${CMAKE_SOURCE_DIR}/src/app/window/velmora.svg" DESTINATION share/icons/hicolor/scalable/apps)
endif()

# The Debian package.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "velmora")
set(CPACK_PACKAGE_VENDOR "ORAVI")
set(CPACK_PACKAGE_CONTACT "ORAVI Velmora developers <velmora@oravi.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "prepare the playback side of a live show offline")
set(CPACK_PACKAGE_DESCRIPTION
    "Velmora reads a show worksheet and the stems exported from a studio DAW,\n"
    "checks them against the output patch and the show format, and writes a\n"
    "verified show package: one WAV file per output role and song, a click\n"
    "track, tempo maps, tables and a manifest that fingerprints every file.\n"
    "It also hands a package to other DAWs and imports it into a DAW project.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "sound")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-noto-cjk")
set(CPACK_DEBIAN_COMPRESSION_TYPE "gzip")
include(CPack)
