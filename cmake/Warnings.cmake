# Our files compile with JUCE's recommended warnings (-Wall -Wextra -Wpedantic
# -Wsign-conversion and more); JUCE's own module files, compiled inside our
# targets, compile without any. What GCC says about JUCE's code and the C
# libraries it carries (lilv in its LV2 hosting) is not ours to fix, and a
# hundred such lines would hide a new warning of ours.
#
# With MARROWTONE_WARNINGS_AS_ERRORS (on in the release preset, the tree the
# test command builds) a warning in our files fails the build. The other
# trees build with other compilers or flags, which warn differently; they
# keep warnings as warnings.
include("${CMAKE_CURRENT_LIST_DIR}/JuceModuleSources.cmake")

option(MARROWTONE_WARNINGS_AS_ERRORS "Fail the build on any warning in our own files" OFF)

add_library(marrowtone_warning_flags INTERFACE)
target_link_libraries(marrowtone_warning_flags INTERFACE juce::juce_recommended_warning_flags)
if(MARROWTONE_WARNINGS_AS_ERRORS)
    target_compile_options(marrowtone_warning_flags INTERFACE -Werror)
endif()

# For each target that links a JUCE module and so compiles its files.
function(marrowtone_quiet_juce_modules target)
    set_source_files_properties(${marrowtone_juce_module_sources} TARGET_DIRECTORY ${target}
        PROPERTIES COMPILE_OPTIONS -w)
endfunction()
