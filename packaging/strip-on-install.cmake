# The bundles are installed as folders, not as targets, so CPack's own
# stripping would not reach them; every shipped binary, given by its path
# under the install prefix, is stripped the same way here. Extra arguments
# go to strip after --strip-unneeded.
function(marrowtone_strip_on_install)
    cmake_parse_arguments(PARSE_ARGV 0 strip "" "" "BINARIES;OPTIONS")
    list(JOIN strip_OPTIONS " " options)
    install(CODE "
        foreach(binary ${strip_BINARIES})
            execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded ${options}
                                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${binary}\"
                            RESULT_VARIABLE stripped)
            if(NOT stripped EQUAL 0)
                message(FATAL_ERROR \"could not strip \${binary}\")
            endif()
        endforeach()")
endfunction()
