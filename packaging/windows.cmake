# The Windows download (`cmake --build build-windows --target package`): a
# zip with the VST3 bundle, the CLAP, the Standalone app, the renderer and a
# README, all in one folder a user unpacks anywhere.
set(artefacts "${CMAKE_BINARY_DIR}/plugin/Marrowtone_artefacts/${CMAKE_BUILD_TYPE}")

install(DIRECTORY "${artefacts}/VST3/Marrowtone.vst3" DESTINATION .)
install(FILES "${MARROWTONE_CLAP_FOLDER}/Marrowtone.clap" DESTINATION .)
install(PROGRAMS "${artefacts}/Standalone/Marrowtone.exe" DESTINATION .)
install(PROGRAMS "$<TARGET_FILE:marrowtone-render>" DESTINATION .)
install(FILES windows/README.txt DESTINATION .)

marrowtone_strip_on_install(
    BINARIES Marrowtone.vst3/Contents/x86_64-win/Marrowtone.vst3 Marrowtone.clap Marrowtone.exe marrowtone-render.exe)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Marrowtone)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR Quillfen)
set(CPACK_PACKAGE_HOMEPAGE_URL https://quillfen.audio)
set(CPACK_SYSTEM_NAME windows-x64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
# The zip's name, and its folder's; the installer's is made from it. Kept
# apart because CPack leaves its source package's name in
# CPACK_PACKAGE_FILE_NAME.
set(download_name "${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-${CPACK_SYSTEM_NAME}")
set(CPACK_PACKAGE_FILE_NAME "${download_name}")
include(CPack)

# What the installer (packaging/windows/Marrowtone.nsi, built by
# tools/build-windows.sh beside the zip) is made from: the names and version
# above, and the icon it and its entry in "Apps" show.
set(installer_folder "${CMAKE_BINARY_DIR}/installer")
configure_file(windows/defines.nsh.in "${installer_folder}/defines.nsh" @ONLY)
add_custom_command(OUTPUT "${installer_folder}/${PROJECT_NAME}.ico"
    COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/make-icon.sh" "${PROJECT_SOURCE_DIR}/assets/logo.svg" 256
            "${installer_folder}/icon-256.png"
    COMMAND convert "${installer_folder}/icon-256.png" -define icon:auto-resize=256,48,32,16
            "${installer_folder}/${PROJECT_NAME}.ico"
    DEPENDS make-icon.sh "${PROJECT_SOURCE_DIR}/assets/logo.svg"
    VERBATIM)
add_custom_target(marrowtone_installer_icon DEPENDS "${installer_folder}/${PROJECT_NAME}.ico")
