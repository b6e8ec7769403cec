# Each of our source files spends most of its compile reading JUCE's headers
# (6 of 7 s for the editor, 9 of 11 s for a test file with GoogleTest's too),
# so a target's files are compiled eight at a time, each batch a generated
# file that includes eight of ours: the headers are read once per batch.
# JUCE's module files are already whole batches of their own and stay apart.
# Names local to one of our files must therefore differ from every other
# file's in the same target.
#
# What GCC says only about headers (a local `rate` hiding another file's, a
# class in an anonymous namespace used as a base) it would say here about our
# files, which are included into each batch; those two warnings stay off.
include("${CMAKE_CURRENT_LIST_DIR}/JuceModuleSources.cmake")
set(marrowtone_batch_prelude "#pragma GCC diagnostic ignored \"-Wshadow\"")
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    string(APPEND marrowtone_batch_prelude "\n#pragma GCC diagnostic ignored \"-Wsubobject-linkage\"")
endif()

function(marrowtone_compile_in_batches target)
    set_source_files_properties(${marrowtone_juce_module_sources} TARGET_DIRECTORY ${target}
        PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    set_target_properties(${target} PROPERTIES
        UNITY_BUILD ON
        UNITY_BUILD_BATCH_SIZE 8
        UNITY_BUILD_CODE_BEFORE_INCLUDE "${marrowtone_batch_prelude}")
endfunction()
