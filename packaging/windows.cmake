# The Windows download (`cmake --build build-windows --target package`): a
# zip with the VST3 bundle, the Standalone app, the renderer and a README,
# all in one folder a user unpacks anywhere.
set(artefacts "${CMAKE_BINARY_DIR}/plugin/Marrowtone_artefacts/${CMAKE_BUILD_TYPE}")

install(DIRECTORY "${artefacts}/VST3/Marrowtone.vst3" DESTINATION .)
install(PROGRAMS "${artefacts}/Standalone/Marrowtone.exe" DESTINATION .)
install(PROGRAMS "$<TARGET_FILE:marrowtone-render>" DESTINATION .)
install(FILES windows/README.txt DESTINATION .)

marrowtone_strip_on_install(
    BINARIES Marrowtone.vst3/Contents/x86_64-win/Marrowtone.vst3 Marrowtone.exe marrowtone-render.exe)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Marrowtone)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR Quillfen)
set(CPACK_SYSTEM_NAME windows-x64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
