# The Windows download (`cmake --build build-windows --target package`): a
# zip with the VST3 bundle, the Standalone app, the renderer and a README,
# all in one folder a user unpacks anywhere.
set(artefacts "${CMAKE_BINARY_DIR}/plugin/Marrowtone_artefacts/${CMAKE_BUILD_TYPE}")

install(DIRECTORY "${artefacts}/VST3/Marrowtone.vst3" DESTINATION .)
install(PROGRAMS "${artefacts}/Standalone/Marrowtone.exe" DESTINATION .)
install(PROGRAMS "$<TARGET_FILE:marrowtone-render>" DESTINATION .)
install(FILES windows/README.txt DESTINATION .)

# The bundles are installed as folders, not as targets, so they are stripped
# here, the same way as the programs.
install(CODE "
    foreach(binary Marrowtone.vst3/Contents/x86_64-win/Marrowtone.vst3 Marrowtone.exe marrowtone-render.exe)
        execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${binary}\"
                        RESULT_VARIABLE stripped)
        if(NOT stripped EQUAL 0)
            message(FATAL_ERROR \"could not strip \${binary}\")
        endif()
    endforeach()")

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Marrowtone)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR Quillfen)
set(CPACK_SYSTEM_NAME windows-x64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
