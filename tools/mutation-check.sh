#!/usr/bin/env bash
# Puts deliberate faults into a scratch copy of the sources, one at a time,
# and checks that the unit tests catch every one: each row of the table below
# is an exact text replacement in one file and the behaviour it breaks. The
# scratch copy has its own build tree, seeded from build/, so neither the
# sources nor build/ are touched. It takes a build and a test run per row,
# so it is not part of CI; run it after changing tests or the code they
# guard:
#
#   tools/mutation-check.sh                  # every row
#   tools/mutation-check.sh lowPass "hiss"   # only rows whose behaviour mentions one of these
#
# Needs build/ configured and built (cmake --build build --target
# marrowtone_tests) and an X display or xvfb-run for the editor tests.
set -euo pipefail
shopt -u patsub_replacement 2> /dev/null || true

root=$(cd "$(dirname "$0")/.." && pwd)
patterns=("$@")

files=()
behaviours=()
originals=()
replacements=()

# row FILE BEHAVIOUR ORIGINAL REPLACEMENT
row()
{
    files+=("$1")
    behaviours+=("$2")
    originals+=("$3")
    replacements+=("$4")
}

# Rows that touch the same file follow each other, so that restoring a file
# and breaking it again costs one compilation.
row plugin/PluginProcessor.cpp "the drive follows the saturation parameter in decibels" \
    'juce::Decibels::decibelsToGain (saturationParameter->load())' \
    'juce::Decibels::decibelsToGain (saturationParameter->load() * 0.5f)'
row plugin/PluginProcessor.cpp "the drive ramps from the previous block's gain" \
    'buffer.applyGainRamp (0, numSamples, previousSaturationGain, saturationGain);' \
    'buffer.applyGain (0, numSamples, saturationGain);'
row plugin/PluginProcessor.cpp "the saturation curve shapes every oversampled frame" \
    'marrowtone::saturate (upsampled, 2 * marrowtone::HalfBandOversampler::factor * numSamples);' \
    'marrowtone::saturate (upsampled, marrowtone::HalfBandOversampler::factor * numSamples);'
row plugin/PluginProcessor.cpp "the level is the mean of the channels' levels" \
    'const auto level = numChannels > 0 ? levelSum / (float) numChannels : 0.0f;' \
    'const auto level = numChannels > 0 ? levelSum : 0.0f;'
row plugin/PluginProcessor.cpp "every channel counts towards the level" \
    'levelSum += buffer.getRMSLevel (channel, 0, numSamples);' \
    'levelSum += buffer.getRMSLevel (0, 0, numSamples);'
row plugin/PluginProcessor.cpp "the lowPass cutoff falls in proportion to the level" \
    'auto cutoff = lowPass - lowPass * level;' \
    'auto cutoff = lowPass - lowPass * level * 0.5f;'
row plugin/PluginProcessor.cpp "the lowPass cutoff is held below Nyquist at low rates" \
    'constexpr double lowRateCutoffFraction = 0.45;' \
    'constexpr double lowRateCutoffFraction = 0.49;'
row plugin/PluginProcessor.cpp "both channels wobble" \
    'for (int channel = 0; channel < juce::jmin (numChannels, 2); ++channel)
        wahFlutters' \
    'for (int channel = 0; channel < juce::jmin (numChannels, 1); ++channel)
        wahFlutters'
row plugin/PluginProcessor.cpp "wow and flutter reach their own stages" \
    'numSamples, wow, flutter);' \
    'numSamples, flutter, wow);'
row plugin/PluginProcessor.cpp "the hiss follows the noise parameter in decibels" \
    'juce::Decibels::decibelsToGain (noiseParameter->load())' \
    'juce::Decibels::decibelsToGain (noiseParameter->load() * 0.5f)'
row plugin/PluginProcessor.cpp "each channel hisses on its own" \
    'buffer.addFrom (channel, 0, noiseBuffer, channel, 0, numSamples);' \
    'buffer.addFrom (channel, 0, noiseBuffer, 0, 0, numSamples);'
row plugin/PluginProcessor.cpp "the hiss is added to the output" \
    'buffer.addFrom (channel, 0, noiseBuffer, channel, 0, numSamples);' \
    'juce::ignoreUnused (channel);'
row plugin/PluginProcessor.cpp "the hiss is added after the low-pass" \
    'buffer.addFrom (channel, 0, noiseBuffer, channel, 0, numSamples);' \
    'buffer.addFrom (channel, 0, noiseBuffer, channel, 0, numSamples);
    lowPassFilter.process (buffer.getArrayOfWritePointers(), numChannels, numSamples);'
row plugin/PluginProcessor.cpp "mono measures its level as stereo does" \
    'levelSum / (float) numChannels' \
    'levelSum / 2.0f'
row plugin/PluginProcessor.cpp "releaseResources keeps what prepare built" \
    'void TapeAudioProcessor::releaseResources() {}' \
    'void TapeAudioProcessor::releaseResources() { preparedBlockSize = 0; }'
row plugin/PluginProcessor.cpp "every prepare designs the hiss for the new rate" \
    '        noiseGenerators[channel] = hissSeed' \
    '        if (noiseGenerators[channel] == nullptr)
            noiseGenerators[channel] = hissSeed'
row plugin/PluginProcessor.cpp "with a seed each channel still hisses on its own" \
    'mixHissSeed (*hissSeed, channel)' \
    'mixHissSeed (*hissSeed, 0)'
row plugin/PluginProcessor.cpp "the reported latency counts the low-pass's delay" \
    '+ lowPassGroupDelayInSamples (defaultCutoff, sampleRate));' \
    '+ 0.0 * lowPassGroupDelayInSamples (defaultCutoff, sampleRate));'
row plugin/PluginProcessor.cpp "the reported latency counts the oversampler's delay" \
    '+ (double) oversampling.getLatencyInSamples()' \
    '+ 0.0 * oversampling.getLatencyInSamples()'
row plugin/PluginProcessor.cpp "every prepare rebuilds the wow and flutter lines for the new rate" \
    '        modulator = std::make_unique<WahFlutter> (newSampleRate);' \
    '        if (modulator == nullptr)
            modulator = std::make_unique<WahFlutter> (newSampleRate);'
row plugin/PluginProcessor.cpp "mono leaves channels beyond the layout alone" \
    'preparedChannels = juce::jmin (getMainBusNumOutputChannels(), maxChannels);' \
    'preparedChannels = maxChannels;'
row plugin/PluginProcessor.cpp "processBlock allocates nothing" \
    '    juce::ScopedNoDenormals noDenormals;' \
    '    juce::ScopedNoDenormals noDenormals;
    noiseBuffer.setSize (2, buffer.getNumSamples() + 1, true, false, false);'
row plugin/PluginProcessor.cpp "the host's program calls leave the preset name alone" \
    'void TapeAudioProcessor::setCurrentProgram (int) {}' \
    'void TapeAudioProcessor::setCurrentProgram (int) { setCurrentPreset ("Default"); }'
row plugin/PluginProcessor.cpp "loadPreset leaves the preset name to the menu" \
    '    marrowtone::loadPreset (parameters, presetName);' \
    '    marrowtone::loadPreset (parameters, presetName);
    setCurrentPreset (presetName);'

row plugin/ProjectState.cpp "the project state starts with the magic number" \
    'constexpr juce::uint32 magicNumber = 0x21324356;' \
    'constexpr juce::uint32 magicNumber = 0x21324357;'
row plugin/ProjectState.cpp "the project state's length field leaves out the zero byte" \
    'destination.getSize() - headerSize - terminatorSize' \
    'destination.getSize() - headerSize'
row plugin/ProjectState.cpp "the project state's root name is matched without letter case" \
    'xml->getTagName().equalsIgnoreCase (state.state.getType().toString())' \
    'xml->getTagName() == state.state.getType().toString()'
row plugin/ProjectState.cpp "a restored value is saved again as the parameter holds it" \
    '        if (held != (float) restored)' \
    '        if (false)'
row plugin/ProjectState.cpp "the project state's text ends at the block's end" \
    'juce::jmin (declaredLength, sizeInBytes - headerSize)' \
    'declaredLength'

row plugin/PresetLibrary.cpp "only a Tape tree replaces the parameters" \
    'if (! tree.isValid() || ! tree.getType().toString().equalsIgnoreCase (stateTreeType))' \
    'if (! tree.isValid())'
row plugin/PresetLibrary.cpp "a value that is not a number sets the default" \
    '            if (std::isnan ((double) child[valueProperty]))' \
    '            if (false)'
row plugin/PresetLibrary.cpp "parameters a tree does not name keep their values and children" \
    '        if (! named)' \
    '        if (false)'
row plugin/PresetLibrary.cpp "preset trees list the parameters in byte order of their IDs" \
    '< 0; });' \
    '> 0; });'

row plugin/PresetStreamCheck.cpp "a preset file holding a not-a-number value is refused" \
    'if (marker == doubleMarker && std::isnan (readDouble (next + 1)))' \
    'if (false)'

row dsp/HalfBandOversampler.cpp "the oversampler's first stage is JUCE's steepest half-band design" \
    'constexpr HalfBandDesign firstDesign { 0.12f * 0.5f, -70.0f, 0.15f * 0.5f, -60.0f };' \
    'constexpr HalfBandDesign firstDesign { 0.13f * 0.5f, -70.0f, 0.15f * 0.5f, -60.0f };'
row dsp/StateVariableLowPass.cpp "the low-pass is JUCE's state-variable filter" \
    'h = (float) (1.0 / (1.0 + R2 * g + g * g));' \
    'h = (float) (1.0 / (1.0 + R2 * g + g * g + 1.0e-3));'
row dsp/SaturationCurve.h "the saturation curve's shape" \
    'return (float) ((double) x * (105.0 + 10.0 * x2)' \
    'return (float) ((double) x * (105.0 + 12.0 * x2)'
row dsp/VariableDelayLine.cpp "the delay lines interpolate between samples" \
    '- 10.0 * t01 * t345 * y2' \
    '- 10.0 * t01 * t345 * y3'
row dsp/WahFlutter.cpp "the wow depth scale" \
    'constexpr double wowDepthDivisor = 20.0;' \
    'constexpr double wowDepthDivisor = 25.0;'
row dsp/WahFlutter.cpp "each delay line is centred on 6 ms" \
    'constexpr float centreDelayMs = 6.0f;' \
    'constexpr float centreDelayMs = 5.0f;'
row dsp/NoiseGenerator.cpp "the hiss spectrum" \
    '{ Design::highShelf, 4970.0, 0.1, -18.52 },' \
    '{ Design::highShelf, 4970.0, 0.1, -12.52 },'

row plugin/PresetLibrary.cpp "a user preset name cannot start with a dot" \
    "if (ownPart.startsWithChar ('.'))" \
    'if (false)'
row plugin/PresetLibrary.cpp "user presets are listed in natural order, ignoring case" \
    'return natural != 0 ? natural < 0 : nameA.compare (nameB) < 0;' \
    'return nameA.compare (nameB) < 0;'

row plugin/PluginEditor.cpp "the editor is 440 by 440 pixels" \
    'setSize (440, 440);' \
    'setSize (440, 400);'
row plugin/PluginEditor.cpp "the knobs sit in a row along the bottom" \
    'knobs[i].setBoundsRelative (0.2f * (float) i, 0.83f, 0.2f, 0.14f);' \
    'knobs[i].setBoundsRelative (0.2f * (float) i, 0.85f, 0.2f, 0.14f);'
row plugin/PluginEditor.cpp "the timer turns the hubs" \
    '    showCurrentPreset();
    repaint();' \
    '    showCurrentPreset();'
row plugin/PluginEditor.cpp "the preset box follows a host restore" \
    'if (change == shownPresetChange || isBeingEdited (presetBox))' \
    'if (true)'
row plugin/PluginEditor.cpp "typing a name never changes the sound" \
    '    tapeProcessor.setCurrentPreset (presetBox.getText());' \
    '    tapeProcessor.loadPreset (presetBox.getText());
    tapeProcessor.setCurrentPreset (presetBox.getText());'
row plugin/PluginEditor.cpp "a refused name is shown in the warning colour" \
    '    presetBox.setColour (juce::ComboBox::textColourId, juce::Colour (palette::warning));' \
    ''
row plugin/UserInterface.h "the cassette body is orange" \
    'inline constexpr juce::uint32 body = 0xffe2883a;' \
    'inline constexpr juce::uint32 body = 0xffe29a3a;'

row tools/render/BatchPlan.cpp "a batch file's seed follows from its relative path" \
    'return mixHissSeed (batchSeed, hashOf (relativePath));' \
    'return mixHissSeed (batchSeed, 0);'
row tools/render/BatchPlan.cpp "shards split the batch without overlap" \
    'if ((int) (i % (size_t) batch.shardCount) == batch.shardIndex - 1)' \
    'if ((int) (i % (size_t) batch.shardCount) <= batch.shardIndex - 1)'
row tools/render/FileIdentity.cpp "a batch tells files apart by their number, not only their volume" \
    'return FileIdentity { (std::uint64_t) status.st_dev, (std::uint64_t) status.st_ino };' \
    'return FileIdentity { (std::uint64_t) status.st_dev, 0 };'

# Read whole before it starts, so that editing this file during a run of
# half an hour cannot change the run.
main()
{
    [ -f "$root/build/CMakeCache.txt" ] || { echo "build/ is not configured; build marrowtone_tests first" >&2; exit 1; }

    scratch=$(mktemp -d /tmp/marrowtone-mutation-XXXXXX)
    trap 'rm -rf "$scratch"' EXIT
    export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/.config
    mkdir -p "$HOME"

    # The sources as they stand (committed or not) and the build tree, both with
    # their times kept so that make sees nothing to redo. The build tree names
    # its source and binary folders by absolute path; those are moved to the
    # copies, again without touching a file's time.
    echo "Seeding $scratch from $root ..."
    mkdir -p "$scratch/src"
    (cd "$root" && git ls-files --cached --others --exclude-standard -z \
        | tar --null --files-from=- --ignore-failed-read -cf - 2> /dev/null) | tar -xf - -C "$scratch/src"
    cp -a "$root/build" "$scratch/build"
    grep -rlIZ -- "$root" "$scratch/build" | while IFS= read -r -d '' file; do
        touch -r "$file" "$scratch/stamp"
        sed -i -e "s|$root/build|$scratch/build|g" -e "s|$root|$scratch/src|g" "$file"
        touch -r "$scratch/stamp" "$file"
    done

    export CCACHE_BASEDIR=$scratch
    build() { cmake --build "$scratch/build" -j"${MARROWTONE_JOBS:-2}" --target marrowtone_tests > "$scratch/build.log" 2>&1; }
    run_tests()
    {
        timeout 900 xvfb-run -a -s "-screen 0 1280x1024x24" \
            "$scratch/build/tests/marrowtone_tests" --gtest_brief=1 --gtest_fail_fast > "$scratch/tests.log" 2>&1
    }

    build || { tail -20 "$scratch/build.log" >&2; echo "The unchanged sources do not build" >&2; exit 1; }
    run_tests || { tail -20 "$scratch/tests.log" >&2; echo "The unchanged sources fail their tests" >&2; exit 1; }

    caught=0
    missed=0
    broken=0
    checked=0

    for i in "${!files[@]}"; do
        file=$scratch/src/${files[$i]}
        behaviour=${behaviours[$i]}
        if [ "${#patterns[@]}" -gt 0 ]; then
            wanted=false
            for pattern in "${patterns[@]}"; do
                [[ $behaviour == *"$pattern"* ]] && wanted=true
            done
            $wanted || continue
        fi
        checked=$((checked + 1))

        text=$(cat "$file"; printf x)
        text=${text%x}
        original=${originals[$i]}
        if [[ $text != *"$original"* ]] || [[ ${text#*"$original"} == *"$original"* ]]; then
            printf '%-8s %-28s %s (the text is not in the file exactly once)\n' "STALE" "${files[$i]}" "$behaviour"
            broken=$((broken + 1))
            continue
        fi

        cp -p "$file" "$scratch/pristine"
        printf '%s' "${text/"$original"/"${replacements[$i]}"}" > "$file"

        if ! build; then
            result=BROKEN
            broken=$((broken + 1))
        elif run_tests; then
            result=MISSED
            missed=$((missed + 1))
        else
            result=caught
            caught=$((caught + 1))
        fi
        printf '%-8s %-28s %s\n' "$result" "${files[$i]}" "$behaviour"
        # The test that caught it, or how the run ended.
        if [ "$result" = caught ]; then
            by=$(sed -n 's/^\[  FAILED  \] \([^ ]*\).*/\1/p' "$scratch/tests.log" | head -n 1)
            printf '         by %s\n' "${by:-a crash or a time-out of the test binary}"
        fi

        # Back to the original text, newer than the object built from the fault.
        cp "$scratch/pristine" "$file"
        touch "$file"
    done

    echo
    echo "$caught of $checked faults caught, $missed missed, $broken that did not apply or build"
    [ "$missed" -eq 0 ] && [ "$broken" -eq 0 ]
}

main
