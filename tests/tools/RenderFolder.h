// A scratch folder for renderer tests, with WAV reading and writing.
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

// Owns a uniquely named folder below the system's temporary directory for as long as the object
// lives, and deletes it with everything in it afterwards. Names are resolved against that folder,
// so tests work with short relative paths. Audio, raw bytes and listings are read back from disk,
// which lets a test judge what was really written.
class RenderFolder
{
public:
    RenderFolder() { folder.createDirectory(); }
    ~RenderFolder() { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    // Creates the folders on the way; the content does not matter to planning.
    void touch (const juce::String& name) const
    {
        file (name).create();
    }

    // At the default 32 bits JUCE writes floating-point samples, so the input is stored without
    // rounding; 24 bits gives integers. Use a name that does not exist yet, because JUCE's output
    // stream appends to an existing file.
    void writeWav (const juce::String& name, const juce::AudioBuffer<float>& audio, double sampleRate, int bitDepth = 32) const
    {
        file (name).getParentDirectory().createDirectory();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
            file (name).createOutputStream().release(), sampleRate, (unsigned int) audio.getNumChannels(), bitDepth, {}, 0));
        // A failed ASSERT leaves only this function; the calling test runs on and is marked as
        // failed.
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }

    juce::AudioBuffer<float> readWav (const juce::String& name, double& sampleRate, int& bitDepth) const
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file (name).createInputStream().release(), true));
        // An unreadable file gives a buffer with no channels and leaves sampleRate and bitDepth as
        // the caller set them.
        if (reader == nullptr)
            return {};

        sampleRate = reader->sampleRate;
        bitDepth = (int) reader->bitsPerSample;
        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        return audio;
    }

    juce::MemoryBlock bytesOf (const juce::String& name) const
    {
        juce::MemoryBlock bytes;
        file (name).loadFileAsData (bytes);
        return bytes;
    }

    // Every file below a subfolder, hidden ones too, as sorted relative paths
    // written with slashes on every platform.
    juce::StringArray filesBelow (const juce::String& name) const
    {
        juce::StringArray paths;
        for (const auto& entry : file (name).findChildFiles (juce::File::findFiles, true, "*"))
            paths.add (entry.getRelativePathFrom (file (name)).replaceCharacter (juce::File::getSeparatorChar(), '/'));
        // Directory order differs between systems, so the paths are sorted, case-sensitively, to
        // compare with a fixed list.
        paths.sort (false);
        return paths;
    }

    juce::StringArray fileNames() const
    {
        juce::StringArray names;
        // Not recursive: files in subfolders are left out.
        for (const auto& entry : folder.findChildFiles (juce::File::findFiles, false, "*"))
            names.add (entry.getFileName());
        names.sort (false);
        return names;
    }

private:
    // This only picks an unused name; the constructor body, which runs after this initialiser,
    // creates the folder.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("render-test", "");
};
