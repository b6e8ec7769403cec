// The renderer's command line read into a plain description of the job. It
// touches no files and no audio, so every rule can be checked on its own.
#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace marrowtone::render
{
// One --set option: a row of the parameter table and a value in its own units.
struct ParameterSetting
{
    int index;
    float value;
};

struct RenderOptions
{
    juce::String inputPath;
    juce::String outputPath;
    juce::String presetName;                // empty: the parameter defaults
    std::vector<ParameterSetting> settings; // command-line order, applied after the preset
    std::optional<double> processorRate;    // empty: the input file's rate
    int blockSize = 512;
    std::optional<juce::uint64> seed; // empty: random hiss, as in a host
    // Off: the output lines up with the input, whole and at full drive from
    // its first sample. On: what a freshly inserted instance plays, latency
    // and first-block drive fade-in included.
    bool raw = false;
    bool showHelp = false;
    bool listPresets = false;
};

// What --out-dir adds: many inputs, one output folder, the same RenderOptions
// (less the two paths) for every file.
struct BatchOptions
{
    juce::String outputFolder;
    juce::StringArray inputs; // files and folders
    bool recursive = false;
    bool overwrite = false;
    int jobs = 0;       // 0: one per core
    int shardIndex = 1; // 1-based, of shardCount
    int shardCount = 1;
};

enum class OptionError
{
    none,
    unknownOption,
    missingValue,
    malformedSetting,
    unknownParameter,
    notANumber,
    outOfRange,
    badBlockSize,
    badRate,
    badSeed,
    badJobs,
    badShard,
    batchOptionWithoutOutputFolder,
    missingFiles,
    tooManyFiles
};

struct ParsedOptions
{
    RenderOptions options;
    std::optional<BatchOptions> batch; // set by --out-dir
    OptionError error = OptionError::none;
    juce::String message; // one line, set whenever error is not none
};

inline constexpr int largestBlockSize = 65536;
inline constexpr double lowestRate = 8000.0;
inline constexpr double highestRate = 384000.0;
inline constexpr int mostJobs = 1024;
inline constexpr int mostShards = 1000000;

// The arguments after the program name.
ParsedOptions parseRenderOptions (const juce::StringArray& arguments);

// One job per core this process may run on: under taskset, or as a Slurm job
// given a few cores of a large machine, those cores, not the whole machine's.
int defaultJobs();

juce::String usageText();
} // namespace marrowtone::render
