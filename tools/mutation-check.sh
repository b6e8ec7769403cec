#!/usr/bin/env bash
# Puts deliberate faults into a scratch copy of the sources, one at a time,
# and checks that the unit tests catch every one: each row of the table below
# is an exact text replacement in one file, the behaviour it breaks, and the
# test(s) expected to catch it (GoogleTest filters, joined by ':'). The
# scratch copy has its own build tree, seeded from a tree of
# CMakePresets.json (release, build/, unless --preset names another), so
# neither the sources nor that tree are touched. It takes a build and a run
# of the whole test binary per row, so it is not part of CI; run it after
# changing tests or the code they guard:
#
#   tools/mutation-check.sh                                # every row, in build/
#   tools/mutation-check.sh lowPass "hiss"                 # rows whose behaviour mentions one of these
#   tools/mutation-check.sh --preset asan-ubsan kernels    # in build-asan: scalar kernels, assertions
#
# A fault counts as caught only when the run ends with GoogleTest failures,
# named with their tests (a JUCE assertion that fires is one, in trees with
# assertions). A crash, a sanitizer's report or a time-out is a class of its
# own and no catch; a catch by other tests than the row expects is a warning.
# Rows about the scalar kernels or about assertions need a tree that has
# them (asan-ubsan) and are skipped elsewhere.
#
# Needs an X display or xvfb-run for the editor tests.
set -euo pipefail
shopt -u patsub_replacement 2> /dev/null || true

root=$(cd "$(dirname "$0")/.." && pwd)
preset=release
if [ "${1:-}" = --preset ]; then
    preset=$2
    shift 2
fi
patterns=("$@")

files=()
behaviours=()
expectations=()
originals=()
replacements=()
needs=()

# row FILE BEHAVIOUR EXPECTED-TESTS ORIGINAL REPLACEMENT
row()
{
    files+=("$1")
    behaviours+=("$2")
    expectations+=("$3")
    originals+=("$4")
    replacements+=("$5")
    needs+=("${need:-}")
}
# Rows of faults that only one form of the kernels has, or that only an
# assertion can show.
scalar_row() { need="scalar kernels" row "$@"; }
vector_row() { need="vector kernels" row "$@"; }
assertion_row() { need="assertions" row "$@"; }

# Rows that touch the same file follow each other, so that restoring a file
# and breaking it again costs one compilation.
row plugin/PluginProcessor.cpp "the drive follows the saturation parameter in decibels" \
    'SignalChain.DriveIsTheSaturationParameterInDecibels' \
    'juce::Decibels::decibelsToGain (saturationParameter->load())' \
    'juce::Decibels::decibelsToGain (saturationParameter->load() * 0.5f)'
row plugin/PluginProcessor.cpp "the drive ramps from the previous block's gain" \
    'SignalChain.AutomatedDriveRampsAcrossTheBlockFromTheOldGainToTheNew' \
    'buffer.applyGainRamp (0, numSamples, previousSaturationGain, saturationGain);' \
    'buffer.applyGain (0, numSamples, saturationGain);'
row plugin/PluginProcessor.cpp "the saturation curve shapes every oversampled frame" \
    'HostRates/EverySampleRate.OutputStaysFiniteAndBoundedForEveryBlockSizeSignalAndSetting/*' \
    'marrowtone::saturateFrames (upsampled, marrowtone::HalfBandOversampler::factor * numSamples, numChannels);' \
    'marrowtone::saturateFrames (upsampled, marrowtone::HalfBandOversampler::factor * numSamples / 2, numChannels);'
row plugin/PluginProcessor.cpp "the level is the mean of the channels' levels" \
    'SignalChain.LowPassCutoffFallsWithTheMeanOfTheChannelsLevels' \
    'const auto level = numChannels > 0 ? levelSum / (float) numChannels : 0.0f;' \
    'const auto level = numChannels > 0 ? levelSum : 0.0f;'
row plugin/PluginProcessor.cpp "every channel counts towards the level" \
    'SignalChain.LowPassCutoffFallsWithTheMeanOfTheChannelsLevels' \
    'levelSum += buffer.getRMSLevel (channel, 0, numSamples);' \
    'levelSum += buffer.getRMSLevel (0, 0, numSamples);'
row plugin/PluginProcessor.cpp "the lowPass cutoff falls in proportion to the level" \
    'ToneStage.LoudSignalClosesTheLowPass:SignalChain.LowPassCutoffFallsWithTheMeanOfTheChannelsLevels' \
    'auto cutoff = lowPass - lowPass * level;' \
    'auto cutoff = lowPass - lowPass * level * 0.5f;'
row plugin/PluginProcessor.cpp "the lowPass cutoff is held below Nyquist at low rates" \
    'ToneStage.CutoffBeyondWhatTheRateAllowsIsHeldBelowNyquist' \
    'constexpr double lowRateCutoffFraction = 0.45;' \
    'constexpr double lowRateCutoffFraction = 0.49;'
row plugin/PluginProcessor.cpp "both channels wobble" \
    'TapeStages.BothChannelsWobbleIdentically' \
    'wahFlutter->processChannels (buffer.getArrayOfWritePointers(), juce::jmin (numChannels, maxChannels),' \
    'wahFlutter->processChannels (buffer.getArrayOfWritePointers(), juce::jmin (numChannels, 1),'
row plugin/PluginProcessor.cpp "wow and flutter reach their own stages" \
    'TapeStages.WowWobblesAtItsSlowRatesAndFlutterAtItsFastOnes' \
    'numSamples, wow, flutter);' \
    'numSamples, flutter, wow);'
row plugin/PluginProcessor.cpp "the hiss follows the noise parameter in decibels" \
    'TapeStages.HissFollowsTheNoiseParameterInDecibels' \
    'juce::Decibels::decibelsToGain (noiseParameter->load())' \
    'juce::Decibels::decibelsToGain (noiseParameter->load() * 0.5f)'
row plugin/PluginProcessor.cpp "each channel hisses on its own" \
    'TapeStages.EachChannelHissesUncorrelatedAndMonoHissesAtTheLevelOfOneStereoChannel' \
    'buffer.addFrom (channel, 0, noiseBuffer, channel, 0, numSamples);' \
    'buffer.addFrom (channel, 0, noiseBuffer, 0, 0, numSamples);'
row plugin/PluginProcessor.cpp "the hiss is added to the output" \
    'TapeStages.HissFollowsTheNoiseParameterInDecibels:TapeStages.EachChannelHissesUncorrelatedAndMonoHissesAtTheLevelOfOneStereoChannel' \
    'buffer.addFrom (channel, 0, noiseBuffer, channel, 0, numSamples);' \
    'juce::ignoreUnused (channel);'
row plugin/PluginProcessor.cpp "the hiss is added after the low-pass" \
    'SignalChain.HissIsAddedAfterTheLowPass' \
    'buffer.addFrom (channel, 0, noiseBuffer, channel, 0, numSamples);' \
    'buffer.addFrom (channel, 0, noiseBuffer, channel, 0, numSamples);
    lowPassFilter.process (buffer.getArrayOfWritePointers(), numChannels, numSamples);'
row plugin/PluginProcessor.cpp "mono measures its level as stereo does" \
    'SignalChain.MonoProcessesItsChannelExactlyAsStereoProcessesEachChannel' \
    'levelSum / (float) numChannels' \
    'levelSum / 2.0f'
row plugin/PluginProcessor.cpp "releaseResources keeps what prepare built" \
    'HostBehaviour.ReleasingOrChangingTheLayoutBetweenPreparesRendersAsAFreshInstance' \
    'void TapeAudioProcessor::releaseResources() {}' \
    'void TapeAudioProcessor::releaseResources() { preparedBlockSize = 0; }'
row plugin/PluginProcessor.cpp "every prepare designs the hiss for the new rate" \
    'HostBehaviour.PreparingAgainAtANewRateDesignsTheHissForIt' \
    '        noiseGenerators[channel] = hissSeed' \
    '        if (noiseGenerators[channel] == nullptr)
            noiseGenerators[channel] = hissSeed'
row plugin/PluginProcessor.cpp "with a seed each channel still hisses on its own" \
    'HissSeed.TheSameSeedRepeatsTheHissExactlyWhileOtherSeedsAndTheChannelsDiffer' \
    'mixHissSeed (*hissSeed, channel)' \
    'mixHissSeed (*hissSeed, 0)'
row plugin/PluginProcessor.cpp "the reported latency counts the low-pass's delay" \
    'ProcessorIdentity.ReportedLatencyLinesTheOutputUpWithTheDryTrack' \
    '+ lowPassGroupDelayInSamples (defaultCutoff, sampleRate));' \
    '+ 0.0 * lowPassGroupDelayInSamples (defaultCutoff, sampleRate));'
row plugin/PluginProcessor.cpp "the reported latency counts the oversampler's delay" \
    'ProcessorIdentity.ReportedLatencyLinesTheOutputUpWithTheDryTrack' \
    '+ (double) oversampling.getLatencyInSamples()' \
    '+ 0.0 * oversampling.getLatencyInSamples()'
row plugin/PluginProcessor.cpp "every prepare rebuilds the wow and flutter lines for the new rate" \
    'HostBehaviour.PreparingAgainAtANewRateStartsTheChainAfresh' \
    '    wahFlutter = std::make_unique<marrowtone::WahFlutter> (newSampleRate);' \
    '    if (wahFlutter == nullptr)
        wahFlutter = std::make_unique<marrowtone::WahFlutter> (newSampleRate);'
row plugin/PluginProcessor.cpp "mono leaves channels beyond the layout alone" \
    'ToneStage.ExtraChannelsBeyondThePreparedLayoutAreLeftAlone' \
    'preparedChannels = juce::jmin (getMainBusNumOutputChannels(), maxChannels);' \
    'preparedChannels = maxChannels;'
row plugin/PluginProcessor.cpp "processBlock allocates nothing" \
    'RealTimeSafety.ProcessBlockAllocatesNothing' \
    '    juce::ScopedNoDenormals noDenormals;' \
    '    juce::ScopedNoDenormals noDenormals;
    noiseBuffer.setSize (2, buffer.getNumSamples() + 1, true, false, false);'
row plugin/PluginProcessor.cpp "the host's program calls leave the preset name alone" \
    'ProcessorIdentity.OffersOneUnnamedProgramThatCannotBeChanged' \
    'void TapeAudioProcessor::setCurrentProgram (int) {}' \
    'void TapeAudioProcessor::setCurrentProgram (int) { setCurrentPreset ("Default"); }'
row plugin/PluginProcessor.cpp "loadPreset leaves the preset name to the menu" \
    'ProcessorIdentity.LoadingAPresetLeavesThePresetNameToTheMenu' \
    '    return marrowtone::loadPreset (parameters, presetName);' \
    '    setCurrentPreset (presetName);
    return marrowtone::loadPreset (parameters, presetName);'

row plugin/ProjectState.cpp "the project state starts with the magic number" \
    'ProjectState.FreshInstanceWritesTheDocumentedBlock' \
    'constexpr juce::uint32 magicNumber = 0x21324356;' \
    'constexpr juce::uint32 magicNumber = 0x21324357;'
row plugin/ProjectState.cpp "the project state's length field leaves out the zero byte" \
    'ProjectState.FreshInstanceWritesTheDocumentedBlock' \
    'destination.getSize() - headerSize - terminatorSize' \
    'destination.getSize() - headerSize'
row plugin/ProjectState.cpp "the project state's root name is matched without letter case" \
    'ProjectState.RootNameIsMatchedWithoutLetterCaseAndKeptForLaterBlocks' \
    'xml->getTagName().equalsIgnoreCase (state.state.getType().toString())' \
    'xml->getTagName() == state.state.getType().toString()'
row plugin/ProjectState.cpp "a restored value is saved again as the parameter holds it" \
    'ProjectState.RestoredValuesAreClampedAndSnappedAndTheNextBlockStoresWhatTheParametersHold' \
    '        if (held != (float) restored)' \
    '        if (false)'
row plugin/ProjectState.cpp "the project state's text ends at the block's end" \
    'ProjectState.LengthBeyondTheBlockIsLimitedToTheBlock' \
    'juce::jmin (declaredLength, sizeInBytes - headerSize)' \
    'declaredLength'

row plugin/PresetLibrary.cpp "only a Tape tree replaces the parameters" \
    'UserPresets.FilesWithoutACompleteTapeTreeChangeNothing:ProjectState.ForeignRootLeavesValuesButStillSetsTheName' \
    'if (! tree.getType().toString().equalsIgnoreCase (stateTreeType))' \
    'if (false)'
row plugin/PresetLibrary.cpp "a value that is not a number sets the default" \
    'ProjectState.ValueThatIsNotANumberSetsTheDefaultInsteadOfReachingTheAudio' \
    '            if (std::isnan ((double) child[valueProperty]))' \
    '            if (false)'
row plugin/PresetLibrary.cpp "parameters a tree does not name keep their values and children" \
    'ProjectState.PartialTreeSetsNamedParametersAndKeepsEverythingElse' \
    '        if (! named)' \
    '        if (false)'
row plugin/PresetLibrary.cpp "preset trees list the parameters in byte order of their IDs" \
    'UserPresets.SavedPresetEqualsTheFactoryResourceWithTheSameValues:FactoryPresets.*' \
    '< 0; });' \
    '> 0; });'

row plugin/PresetStreamCheck.cpp "a preset file holding a not-a-number value is refused" \
    'UserPresets.*:DamagedPresetFiles.*' \
    'if (marker == doubleMarker && std::isnan (readDouble (next + 1)))' \
    'if (false)'

row dsp/HalfBandOversampler.cpp "the oversampler's first stage is JUCE's steepest half-band design" \
    'HalfBandOversampler.UpAndDownSamplesLikeJucesHalfBandIirOversampler' \
    'constexpr HalfBandDesign firstDesign { 0.12f * 0.5f, -70.0f, 0.15f * 0.5f, -60.0f };' \
    'constexpr HalfBandDesign firstDesign { 0.13f * 0.5f, -70.0f, 0.15f * 0.5f, -60.0f };'
row dsp/StateVariableLowPass.cpp "the low-pass is JUCE's state-variable filter" \
    'StateVariableLowPass.FiltersLikeJucesStateVariableFilterAsTheCutoffMoves' \
    'h = (float) (1.0 / (1.0 + R2 * g + g * g));' \
    'h = (float) (1.0 / (1.0 + R2 * g + g * g + 1.0e-3));'
row dsp/SaturationCurve.h "the saturation curve's shape" \
    'SaturationCurve.*' \
    'return (float) ((double) x * (105.0 + 10.0 * x2)' \
    'return (float) ((double) x * (105.0 + 12.0 * x2)'
row dsp/SaturationCurve.cpp "in mono the saturation curve shapes the channel's own samples" \
    'TapeChain.ProcessorGivesAStereoChannelExactlyWhatItGivesMono:HalfBandOversampler.UpAndDownSamplesLikeJucesHalfBandIirOversampler' \
    'frames[2 * i] = saturate (frames[2 * i]);' \
    'frames[2 * i + 1] = saturate (frames[2 * i + 1]);'
row dsp/LagrangeInterpolation.h "the delay lines interpolate between samples" \
    'VariableDelayLine.*:TapeMotion.*' \
    '-10.0 * t01 * t345,' \
    '-10.0 * t01 * t45,'
row dsp/WahFlutter.cpp "the wow depth scale" \
    'WahFlutter.FullWowMovesTheDelayBetweenAbout1Point72And10Point28Milliseconds' \
    'constexpr double wowDepthDivisor = 20.0;' \
    'constexpr double wowDepthDivisor = 25.0;'
row dsp/WahFlutter.cpp "each delay line is centred on 6 ms" \
    'WahFlutter.EachLineSwingsAlongItsCurveAroundSixMilliseconds:WahFlutter.AtZeroDepthTheOutputIsTheInputOf574SamplesEarlierAt48k' \
    'constexpr float centreDelayMs = 6.0f;' \
    'constexpr float centreDelayMs = 5.0f;'
row dsp/NoiseGenerator.cpp "the hiss spectrum" \
    'NoiseGenerator.SpectrumFollowsTheSixFilterDesignBandByBand' \
    '{ Design::highShelf, 4970.0, 0.1, -18.52 },' \
    '{ Design::highShelf, 4970.0, 0.1, -12.52 },'
assertion_row dsp/NoiseGenerator.cpp "a cascade takes no more sections than it has lanes for (a seventh, silent one)" \
    'NoiseGenerator.*' \
    '        filters.addSection (makeCoefficients (filter, sampleRate));' \
    '        filters.addSection (makeCoefficients (filter, sampleRate));
    filters.addSection (makeCoefficients (hissFilters[0], sampleRate));'

# The kernels' structure: how the lanes line up, not their constants.
row dsp/HalfBandStage.h "kernels: the down-sampler adds the delayed branch one frame late" \
    'HalfBandOversampler.UpAndDownSamplesLikeJucesHalfBandIirOversampler' \
    'output[channel] = (delayed[channel] + lanes[channel]) * 0.5f;' \
    'output[channel] = (lanes[2 + channel] + lanes[channel]) * 0.5f;'
row dsp/HalfBandOversampler.cpp "kernels: the two stages stepped in one loop take the double-rate frames in order" \
    'HalfBandOversampler.UpAndDownSamplesLikeJucesHalfBandIirOversampler' \
    'secondUp.step (doubleRate.data() + channelsPerFrame, quadRate + 4 * channelsPerFrame * i + 2 * channelsPerFrame);' \
    'secondUp.step (doubleRate.data(), quadRate + 4 * channelsPerFrame * i + 2 * channelsPerFrame);'
row dsp/UniformNoise.cpp "kernels: the hiss's four interleaved draws each jump four steps of JUCE's generator" \
    'UniformNoise.DrawsJucesRandomSequenceWhereverTheBlocksEnd' \
    'fourSteps = steps (4);' \
    'fourSteps = steps (3);'
row dsp/UniformNoise.cpp "kernels: after a block that ends between the four draws the generator goes on from its last draw" \
    'UniformNoise.DrawsJucesRandomSequenceWhereverTheBlocksEnd' \
    '        last = seeds[k];' \
    '        last = seeds[0];'
row dsp/PipelinedBiquadCascade.h "kernels: while the pipeline fills and drains, a section without a sample keeps its state" \
    'PipelinedBiquadCascade.FiltersLikeJucesBiquadsOneAfterAnother' \
    'if ((unsigned) (j - (int) lane) < (unsigned) numSamples)' \
    'if ((unsigned) (j - (int) lane) <= (unsigned) numSamples)'
row dsp/PipelinedBiquadCascade.h "kernels: the pipeline drains every section's last samples" \
    'PipelinedBiquadCascade.FiltersLikeJucesBiquadsOneAfterAnother' \
    'for (; j < steps; ++j)' \
    'for (; j < steps - 1; ++j)'
vector_row dsp/FloatLanes.h "kernels: every pipelined section takes what the one before it gave (vector lane shift)" \
    'PipelinedBiquadCascade.FiltersLikeJucesBiquadsOneAfterAnother' \
    '__builtin_shufflevector (lanes.low, lanes.high, 3, 4, 5, 6)' \
    '__builtin_shufflevector (lanes.low, lanes.high, 4, 5, 6, 7)'
vector_row dsp/FloatLanes.h "kernels: the direct-only all-pass sections pass the delayed lanes through (vector join)" \
    'HalfBandOversampler.UpAndDownSamplesLikeJucesHalfBandIirOversampler' \
    '__builtin_shufflevector (low, high, 0, 1, 6, 7)' \
    '__builtin_shufflevector (low, high, 0, 1, 2, 3)'
scalar_row dsp/FloatLanes.h "kernels: every pipelined section takes what the one before it gave (scalar lane shift)" \
    'PipelinedBiquadCascade.FiltersLikeJucesBiquadsOneAfterAnother' \
    'result.set (lane, lanes[lane - 1]);' \
    'result.set (lane, lanes[lane < 4 ? lane - 1 : lane]);'
scalar_row dsp/FloatLanes.h "kernels: the direct-only all-pass sections pass the delayed lanes through (scalar join)" \
    'HalfBandOversampler.UpAndDownSamplesLikeJucesHalfBandIirOversampler' \
    'return makeQuad (low[0], low[1], high[2], high[3]);' \
    'return makeQuad (low[0], low[1], low[2], low[3]);'
scalar_row dsp/FloatLanes.h "kernels: the scalar lanes subtract in order" \
    'HalfBandOversampler.*:PipelinedBiquadCascade.FiltersLikeJucesBiquadsOneAfterAnother:StateVariableLowPass.*' \
    '{ return x - y; }' \
    '{ return y - x; }'

row plugin/PresetLibrary.cpp "a user preset name cannot start with a dot" \
    'UserPresets.TypedNamesAreTrimmedPrefixedAndRefusedOnlyWhenNotPortable' \
    "if (ownPart.startsWithChar ('.'))" \
    'if (false)'
row plugin/PresetLibrary.cpp "user presets are listed in natural order, ignoring case" \
    'EditorPresetMenu.UserPresetsAreListedByNameIgnoringCaseWithNumbersInOrder' \
    'baseA.compareNatural (baseB, ! ignoringCase)' \
    'baseA.compare (baseB)'
row plugin/PresetLibrary.cpp "user presets are listed with accented letters beside their base letters" \
    'EditorPresetMenu.UserPresetsAreListedByNameIgnoringCaseWithNumbersInOrder' \
    'const auto baseA = withBaseLetters (a), baseB = withBaseLetters (b);' \
    'const auto baseA = a, baseB = b;'

row plugin/PluginEditor.cpp "the editor is 440 by 440 pixels" \
    'EditorControls.WindowKeepsItsFixedSize' \
    'setSize (440, 440);' \
    'setSize (440, 400);'
row plugin/PluginEditor.cpp "the knobs sit in a row along the bottom" \
    'EditorControls.KnobsSitInARowAlongTheBottomOfTheWindow' \
    'knobs[i].setBoundsRelative (0.2f * (float) i, 0.83f, 0.2f, 0.14f);' \
    'knobs[i].setBoundsRelative (0.2f * (float) i, 0.85f, 0.2f, 0.14f);'
row plugin/PluginEditor.cpp "the timer turns the hubs" \
    'EditorPainting.TimerTurnsTheHubWheelsOfAWindowOnScreen' \
    '    showCurrentPreset();
    repaint();' \
    '    showCurrentPreset();'
row plugin/PluginEditor.cpp "the preset box follows a host restore" \
    'EditorPresetMenu.BoxFollowsAHostRestoreAndSaveWritesTheRestoredName' \
    'if (change == shownPresetChange || isBeingEdited (presetBox))' \
    'if (change == shownPresetChange || isBeingEdited (presetBox) || isTimerRunning())'
row plugin/PluginEditor.cpp "typing a name never changes the sound" \
    'EditorPresetMenu.TypingAnExistingNameOnlyNamesTheSound' \
    '        tapeProcessor.setCurrentPreset (text);' \
    '        tapeProcessor.loadPreset (text);
        tapeProcessor.setCurrentPreset (text);'
row plugin/PluginEditor.cpp "a name Save would refuse never names the project" \
    'EditorPresetMenu.RefusedNameIsShownAsNotSavedUntilTheNextEdit' \
    '    if (presetNameProblem (userPresetNameFor (text)).isEmpty())' \
    '    if (true)'
row plugin/PluginEditor.cpp "a preset that cannot be read changes nothing and says so" \
    'EditorPresetMenu.PresetThatCannotBeRead*:EditorPresetMenu.TooLargeAFile*' \
    '    if (loaded.failed())' \
    '    if (false)'
row plugin/PluginEditor.cpp "Save asks before replacing another preset" \
    'EditorPresetMenu.AnotherWindowsPresetIsListedAndReplacedOnlyWhenTheUserSaysSo:EditorPresetMenu.SaveAfterTyping*:EditorPresetMenu.SavingRepeatedly*' \
    '    if (userPresetExists (name) && name != tapeProcessor.getStoredPreset())' \
    '    if (false)'
row plugin/PluginEditor.cpp "the menu shows the folder as it is when it opens" \
    'EditorPresetMenu.AnotherWindowsPresetIsListedAndReplacedOnlyWhenTheUserSaysSo:EditorPresetMenu.PresetThatCannotBeRead*' \
    '    { populatePresets(); };' \
    '    {};'
row plugin/PluginEditor.cpp "a user file named like a factory preset loads the file" \
    'EditorPresetMenu.UserFileNamedLikeAFactoryPresetLoadsTheFile' \
    'section = item.itemID < firstUserId ? MenuSection::factory : MenuSection::user' \
    'section = MenuSection::factory'
row plugin/PluginEditor.cpp "a refused name is shown in the warning colour" \
    'EditorPresetMenu.RefusedNameIsShownAsNotSavedUntilTheNextEdit' \
    '    presetBox.setColour (juce::ComboBox::textColourId, juce::Colour (palette::warning));' \
    ''
row plugin/UserInterface.h "the cassette body is orange" \
    'EditorPainting.FaceShowsEachShapeInItsColourAtItsPlace' \
    'inline constexpr juce::uint32 body = 0xffe2883a;' \
    'inline constexpr juce::uint32 body = 0xffe29a3a;'

row dsp/WahFlutter.cpp "tape motion: both channels wobble on the one modulator" \
    'TapeMotion.BothChannelsOnOneModulatorMatchThePlainModulatorOfEachChannel:TapeStages.BothChannelsWobbleIdentically' \
    'wowDelay->processSamples (stretch, lanes,' \
    'wowDelay->processSamples (stretch, 1,'
row dsp/LockstepDelayLine.cpp "tape motion: the interpolation nodes come in order" \
    'VariableDelayLine.BlockFormsEqualTheSampleFormAndAllMatchThePlainRead:TapeMotion.*' \
    'loadFrame<lanes> (nodes + 4 * maxChannels), loadFrame<lanes> (nodes + 5 * maxChannels)' \
    'loadFrame<lanes> (nodes + 5 * maxChannels), loadFrame<lanes> (nodes + 4 * maxChannels)'
row dsp/LockstepDelayLine.cpp "tape motion: a window past the ring's end reads the mirrored start" \
    'VariableDelayLine.BlockFormsEqualTheSampleFormAndAllMatchThePlainRead:TapeMotion.*' \
    'juce::jmin (writeIndex + run, mirroredFrames) * maxChannels' \
    'juce::jmin (writeIndex + run, 2) * maxChannels'
row dsp/LockstepDelayLine.cpp "tape motion: each channel reads its own lane" \
    'TapeMotion.BothChannelsOnOneModulatorMatchThePlainModulatorOfEachChannel:VariableDelayLine.BlockForms*' \
    'return makePair (frame[0], frame[1]);' \
    'return makePair (frame[0], frame[0]);'

row dsp/LockstepDelayLine.cpp "tape motion: a read before the ring's start wraps by the ring's length" \
    'TapeMotion.*' \
    '            position += length;' \
    '            position += length - 1;'
row dsp/SineGenerator.cpp "tape motion: the oscillators' phase is rounded, not cut, to 52 bits" \
    'SineGenerator.FirstValueIsOneStepIntoTheCycle' \
    'const auto rounded = (phase + (std::uint64_t { 1 } << 11)) >> 12;' \
    'const auto rounded = phase >> 12;'

row dsp/LowPassBesideHiss.cpp "low-pass beside hiss: the low-pass takes every sample in order" \
    'LowPassBesideHiss.*' \
    'hiss[1], numSamples,
                                     [&filter] (int i) { filter (i); });' \
    'hiss[1], numSamples,
                                     [&filter, numSamples] (int i) { filter (numSamples - 1 - i); });'
row dsp/PipelinedBiquadCascade.h "low-pass beside hiss: the work beside the cascade runs while its pipeline fills" \
    'LowPassBesideHiss.*' \
    '        {
            alongside (j);
            for (size_t k = 0; k < count; ++k)
                cascades[k]->template step<true>' \
    '        {
            for (size_t k = 0; k < count; ++k)
                cascades[k]->template step<true>'
row dsp/StateVariableLowPass.h "low-pass beside hiss: a run of the low-pass hands its states back" \
    'StateVariableLowPass.FiltersLikeJucesStateVariableFilterAsTheCutoffMoves:LowPassBesideHiss.*' \
    '            filter.s1 = s1;' \
    '            filter.s1 = {};'

row tools/render/BatchPlan.cpp "a batch file's seed follows from its relative path" \
    'BatchRenderer.WithASeedTheFilesAreTheSameForAnyNumberOfJobs' \
    'return mixHissSeed (batchSeed, hashOf (relativePath));' \
    'return mixHissSeed (batchSeed, 0);'
row tools/render/BatchPlan.cpp "shards split the batch without overlap" \
    'BatchPlan.ShardsTogetherAreExactlyTheBatchWithoutOverlap' \
    'if ((int) (i % (size_t) batch.shardCount) == batch.shardIndex - 1)' \
    'if ((int) (i % (size_t) batch.shardCount) <= batch.shardIndex - 1)'
row tools/render/FileIdentity.cpp "a batch tells files apart by their number, not only their volume" \
    'BatchPlan.*' \
    'return FileIdentity { (std::uint64_t) status.st_dev, (std::uint64_t) status.st_ino };' \
    'return FileIdentity { (std::uint64_t) status.st_dev, 0 };'

# Read whole before it starts, so that editing this file during a run of
# half an hour cannot change the run.
main()
{
    "$root/tools/build.sh" --preset "$preset" --target marrowtone_tests
    local tree
    tree=$(cd "$root" && cmake --preset "$preset" | sed -n 's/^-- Build files have been written to: //p')
    local relative=${tree#"$root"/}

    local available=()
    if grep -q "^MARROWTONE_SCALAR_KERNELS:BOOL=ON$" "$tree/CMakeCache.txt"; then available+=("scalar kernels"); else available+=("vector kernels"); fi
    grep -q '^CMAKE_BUILD_TYPE:STRING=Debug$' "$tree/CMakeCache.txt" && available+=("assertions")

    scratch=$(mktemp -d /tmp/marrowtone-mutation-XXXXXX)
    trap 'rm -rf "$scratch"' EXIT
    export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/.config
    mkdir -p "$HOME"
    export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1"
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
    export TSAN_OPTIONS="halt_on_error=1"

    # The sources as they stand (committed or not) and the build tree, both with
    # their times kept so that make sees nothing to redo. The build tree names
    # its source and binary folders by absolute path; those are moved to the
    # copies, again without touching a file's time.
    echo "Seeding $scratch from $root and $relative ..."
    mkdir -p "$scratch/src"
    (cd "$root" && git ls-files --cached --others --exclude-standard -z \
        | tar --null --files-from=- --ignore-failed-read -cf - 2> /dev/null) | tar -xf - -C "$scratch/src"
    cp -a "$tree" "$scratch/src/$relative"
    grep -rlIZ -- "$root" "$scratch/src/$relative" | while IFS= read -r -d '' file; do
        touch -r "$file" "$scratch/stamp"
        sed -i -e "s|$root|$scratch/src|g" "$file"
        touch -r "$scratch/stamp" "$file"
    done

    export CCACHE_BASEDIR=$scratch
    build() { cmake --build "$scratch/src/$relative" -j"${MARROWTONE_JOBS:-2}" --target marrowtone_tests > "$scratch/build.log" 2>&1; }
    # Every test runs: the table needs to know each test that fails.
    run_tests()
    {
        status=0
        timeout 1800 xvfb-run -a -s "-screen 0 1280x1024x24" \
            "$scratch/src/$relative/tests/marrowtone_tests" --gtest_brief=1 > "$scratch/tests.log" 2>&1 || status=$?
    }
    # The line GoogleTest prints as a test ends in failure, brief output too.
    failed_tests() { sed -n 's/^\[  FAILED  \] \([^ ,]*\).* ([0-9]* ms)$/\1/p' "$scratch/tests.log" | sort -u; }
    # How the run ended: caught only by failed assertions of named tests.
    outcome()
    {
        if [ "$status" -eq 0 ]; then
            echo MISSED
        elif [ "$status" -eq 124 ]; then
            echo TIMEOUT
        elif grep -qE '^(==[0-9]+==)?(ERROR|WARNING): [A-Za-z]+Sanitizer|: runtime error: ' "$scratch/tests.log"; then
            echo SANITIZER
        elif [ "$status" -eq 1 ] && [ -n "$(failed_tests)" ] && grep -qE '^\[==========\] [0-9]+ tests? from .* ran\.' "$scratch/tests.log"; then
            echo caught
        else
            echo CRASH
        fi
    }

    build || { tail -20 "$scratch/build.log" >&2; echo "The unchanged sources do not build" >&2; exit 1; }
    run_tests
    [ "$(outcome)" = MISSED ] || { tail -20 "$scratch/tests.log" >&2; echo "The unchanged sources fail their tests" >&2; exit 1; }

    local -A count=()
    local checked=0 unexpected=0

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
        if [ -n "${needs[$i]}" ] && [[ " ${available[*]} " != *" ${needs[$i]} "* ]]; then
            printf '%-9s %-28s %s (needs a tree with %s)\n' "skipped" "${files[$i]}" "$behaviour" "${needs[$i]}"
            count[skipped]=$((${count[skipped]:-0} + 1))
            continue
        fi
        checked=$((checked + 1))

        text=$(cat "$file"; printf x)
        text=${text%x}
        original=${originals[$i]}
        if [[ $text != *"$original"* ]] || [[ ${text#*"$original"} == *"$original"* ]]; then
            printf '%-9s %-28s %s (the text is not in the file exactly once)\n' "STALE" "${files[$i]}" "$behaviour"
            count[STALE]=$((${count[STALE]:-0} + 1))
            continue
        fi

        cp -p "$file" "$scratch/pristine"
        printf '%s' "${text/"$original"/"${replacements[$i]}"}" > "$file"

        if build; then
            run_tests
            result=$(outcome)
        else
            result=BROKEN
        fi
        count[$result]=$((${count[$result]:-0} + 1))
        printf '%-9s %-28s %s\n' "$result" "${files[$i]}" "$behaviour"

        if [ "$result" = caught ]; then
            local expected_by=() other_by=() name pattern wanted_tests
            IFS=: read -ra wanted_tests <<< "${expectations[$i]}"
            while IFS= read -r name; do
                for pattern in "${wanted_tests[@]}"; do
                    # shellcheck disable=SC2053 # the pattern is a glob
                    if [[ $name == $pattern ]]; then
                        expected_by+=("$name")
                        continue 2
                    fi
                done
                other_by+=("$name")
            done < <(failed_tests)
            if [ ${#expected_by[@]} -gt 0 ]; then
                printf '          by %s' "${expected_by[*]}"
                [ ${#other_by[@]} -eq 0 ] || printf ' and %d other tests' ${#other_by[@]}
                printf '\n'
            else
                printf '          WARNING: not by the expected %s but by %s\n' "${expectations[$i]}" "${other_by[*]:0:5}"
                unexpected=$((unexpected + 1))
            fi
            grep -q 'JUCE assertion failed at' "$scratch/tests.log" \
                && printf '          through JUCE assertions at %s\n' "$(sed -n 's/.*JUCE assertion failed at \([^ ]*\).*/\1/p' "$scratch/tests.log" | sort -u | tr '\n' ' ')"
        elif [ "$result" != MISSED ] && [ "$result" != BROKEN ]; then
            grep -m 3 -E 'Sanitizer|runtime error|Segmentation|Aborted|terminate' "$scratch/tests.log" | sed 's/^/          /' || true
        fi

        # Back to the original text, newer than the object built from the fault.
        cp "$scratch/pristine" "$file"
        touch "$file"
    done

    echo
    local summary="${count[caught]:-0} of $checked faults caught by failing tests"
    for result in MISSED CRASH SANITIZER TIMEOUT BROKEN STALE skipped; do
        [ "${count[$result]:-0}" -eq 0 ] || summary+=", ${count[$result]} $result"
    done
    echo "$summary"
    [ "$unexpected" -eq 0 ] || echo "$unexpected caught by other tests than the row expects (see WARNING above)"
    [ "${count[caught]:-0}" -eq "$checked" ]
}

main
