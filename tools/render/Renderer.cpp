// The render itself: open and check the input, set the processor up as a
// host would, stream host-sized blocks through it with its latency taken out
// (unless raw), and publish the output with one rename so a failed run never
// leaves a truncated file.
#include "Renderer.h"

#include "PluginProcessor.h"
#include "PresetCatalogue.h"
#include "ProcessorSetup.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <filesystem>
#include <unistd.h>

namespace marrowtone::render
{
namespace
{
constexpr int outputBitDepth = 24;

juce::File resolvePath (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

std::filesystem::path toPath (const juce::File& file)
{
    return std::filesystem::path (file.getFullPathName().toStdString());
}

// Also catches symbolic links, hard links and other spellings of the same
// file, which comparing path strings would miss.
bool isSameFile (const juce::File& a, const juce::File& b)
{
    std::error_code error;
    return std::filesystem::equivalent (toPath (a), toPath (b), error);
}

juce::String quoted (const juce::File& file)
{
    return "'" + file.getFullPathName() + "'";
}

// The output is written under a hidden name beside it, on the same file
// system, so that one rename publishes it whole (replacing an older output in
// one step). The name is derived from the output and the process, not drawn
// at random: outputs within a run are distinct, so concurrent renders of one
// batch cannot meet, and JUCE's shared random generator is not thread-safe.
class PartialFile
{
public:
    explicit PartialFile (const juce::File& output) :
        file (output.getSiblingFile ("." + output.getFileName() + ".partial-" + juce::String (getpid())))
    {
        // A killed earlier run may have left one; JUCE's streams would append to it.
        file.deleteFile();
    }

    ~PartialFile() { file.deleteFile(); }

    const juce::File file;

    JUCE_DECLARE_NON_COPYABLE (PartialFile)
};

// A fresh processor ramps its drive up from silence over its first block, so
// that an instance inserted into running audio does not click. A block of no
// samples moves that ramp's starting point to the set drive and touches no
// audio, so the file's first sample is driven like every later one.
void startAtTheSetDrive (TapeAudioProcessor& processor, int numChannels)
{
    juce::AudioBuffer<float> noSamples (numChannels, 0);
    juce::MidiBuffer midi;
    processor.processBlock (noSamples, midi);
}

// The processor is fed the input and then samplesDropped samples of silence,
// in host-sized blocks; the first samplesDropped samples it puts out are not
// written. Dropping its latency this way gives an output lined up with the
// input, of the input's length, which ends with the input's last sample; with
// nothing dropped it is the output exactly as a host without delay
// compensation hears it.
juce::Result streamThroughProcessor (TapeAudioProcessor& processor, juce::AudioFormatReader& reader,
                                     juce::AudioFormatWriter& writer, int blockSize, int samplesDropped,
                                     const ProgressCallback& onProgress, const std::atomic<bool>* stopRequested)
{
    const auto numChannels = (int) reader.numChannels;
    const auto inputLength = reader.lengthInSamples;
    const auto streamLength = inputLength + samplesDropped;
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;

    for (juce::int64 position = 0; position < streamLength; position += blockSize)
    {
        if (stopRequested != nullptr && stopRequested->load())
            return juce::Result::fail ("interrupted");

        const auto numSamples = (int) std::min<juce::int64> (blockSize, streamLength - position);

        // The last block is shorter, as a host's last block at the end of a
        // range would be; the view keeps the buffer from being reallocated.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), numChannels, numSamples);

        const auto fromInput = (int) juce::jlimit<juce::int64> (0, numSamples, inputLength - position);
        if (fromInput > 0 && !reader.read (&block, 0, fromInput, position, true, true))
            return juce::Result::fail ("cannot read the input at sample " + juce::String (position));

        block.clear (fromInput, numSamples - fromInput);
        processor.processBlock (block, midi);

        // Blocks wholly within the latency have nothing to keep.
        const auto firstKept = (int) juce::jlimit<juce::int64> (0, numSamples, samplesDropped - position);
        if (firstKept < numSamples && !writer.writeFromAudioSampleBuffer (block, firstKept, numSamples - firstKept))
            return juce::Result::fail ("cannot write the output");

        if (onProgress)
            onProgress (position + numSamples, streamLength, reader.sampleRate);
    }

    return juce::Result::ok();
}
} // namespace

juce::Result renderFile (const RenderOptions& options, const ProgressCallback& onProgress,
                         const std::atomic<bool>* stopRequested)
{
    const auto input = resolvePath (options.inputPath);
    const auto output = resolvePath (options.outputPath);

    if (!input.existsAsFile())
        return juce::Result::fail ("cannot find the input file " + quoted (input));

    if (isSameFile (input, output))
        return juce::Result::fail ("refusing to overwrite the input file " + quoted (input));

    if (options.presetName.isNotEmpty() && !availablePresetNames().contains (options.presetName, false))
        return juce::Result::fail ("unknown preset '" + options.presetName + "' (see --list-presets)");

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (input));

    if (reader == nullptr)
        return juce::Result::fail ("cannot read " + quoted (input) + " as WAV, AIFF or FLAC audio");

    if (reader->numChannels != 1 && reader->numChannels != 2)
        return juce::Result::fail (quoted (input) + " has " + juce::String (reader->numChannels)
                                   + " channels; only mono and stereo files can be rendered");

    TapeAudioProcessor processor;
    const auto configured = setUpProcessor (processor, options, (int) reader->numChannels,
                                            options.processorRate.value_or (reader->sampleRate));
    if (configured.failed())
        return configured;

    PartialFile temporary (output);
    auto stream = temporary.file.createOutputStream();

    if (stream == nullptr)
        return juce::Result::fail ("cannot write to " + quoted (output));

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), reader->sampleRate, reader->numChannels, outputBitDepth, {}, 0));

    if (writer == nullptr)
        return juce::Result::fail ("cannot write a 24-bit WAV to " + quoted (output));

    stream.release(); // the writer owns it now

    if (!options.raw)
        startAtTheSetDrive (processor, (int) reader->numChannels);

    const auto samplesDropped = options.raw ? 0 : processor.getLatencySamples();
    const auto rendered = streamThroughProcessor (processor, *reader, *writer, options.blockSize, samplesDropped,
                                                  onProgress, stopRequested);
    if (rendered.failed())
        return rendered;

    writer.reset(); // completes the WAV header before the file is published

    std::error_code error;
    std::filesystem::rename (toPath (temporary.file), toPath (output), error);

    if (error)
        return juce::Result::fail ("cannot write " + quoted (output) + ": " + juce::String (error.message()));

    return juce::Result::ok();
}
} // namespace marrowtone::render
