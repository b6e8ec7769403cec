# JUCE's module files, the ones its module targets hand to every target that
# links them: the plug-in's shared code, the host tests and the comparison
# compile their own copies.
file(GLOB marrowtone_juce_module_sources "${JUCE_MODULES_DIR}/*/*.cpp" "${JUCE_MODULES_DIR}/*/*.mm")
