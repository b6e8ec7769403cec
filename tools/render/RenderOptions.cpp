// Command-line parsing for marrowtone-render: every rule about what the user
// may type lives here, each failure named by its own OptionError.
#include "RenderOptions.h"

#include "ParameterTable.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <thread>

#ifdef _WIN32
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <bitset>
#include <windows.h>
#else
#include <sched.h>
#endif

namespace marrowtone::render
{
namespace
{
// The whole text must be a finite decimal number; strtod alone would accept
// "12k" as 12 and " 5" as 5.
std::optional<double> parseNumber (const juce::String& text)
{
    // A named copy, because strtod's end pointer points into this buffer and is compared with it
    // below.
    const auto utf8 = text.toStdString();
    // strtod skips leading white space by itself, so it has to be refused beforehand. The cast
    // matters because isspace is undefined for negative values, which the bytes of non-ASCII text
    // can be where char is signed.
    if (utf8.empty() || std::isspace ((unsigned char) utf8.front()))
        return std::nullopt;

    char* end = nullptr;
    const auto value = std::strtod (utf8.c_str(), &end);
    // For "12k" the end pointer stops at the k, short of the text's end. The finite test refuses
    // "inf" and "nan", which strtod accepts, and "1e999", which overflows to infinity.
    if (end != utf8.c_str() + utf8.size() || !std::isfinite (value))
        return std::nullopt;

    return value;
}

int findParameter (const juce::String& id)
{
    // The match is exact, including case. The row number found here is what ParameterSetting
    // carries, and setUpProcessor indexes the same table with it.
    for (size_t i = 0; i < parameterTable.size(); ++i)
        if (id == parameterTable[i].id)
            return (int) i;

    return -1;
}

// Table values print as "8000" and "-24", not "8000.0".
juce::String formatNumber (double value)
{
    // A whole value goes through an integer to lose its ".0"; something like 0.5 is printed as a
    // double.
    return value == std::floor (value) ? juce::String ((juce::int64) value) : juce::String (value);
}

juce::String parameterIdList()
{
    juce::StringArray ids;
    for (const auto& parameter : parameterTable)
        ids.add (parameter.id);

    return ids.joinIntoString (", ");
}

// Starts from a fresh ParsedOptions, so whatever was parsed before the error is dropped and the
// caller gets default options and no batch.
ParsedOptions failure (OptionError error, const juce::String& message)
{
    ParsedOptions result;
    result.error = error;
    result.message = message;
    return result;
}

struct SettingResult
{
    // Meaningful only while error is none; the failing returns leave it zeroed, which would
    // otherwise look like row 0 set to 0.
    ParameterSetting setting {};
    OptionError error = OptionError::none;
    juce::String message;
};

SettingResult parseSetting (const juce::String& text)
{
    const auto equals = text.indexOfChar ('=');
    // Covers two cases: -1 when there is no equals sign, and 0 when nothing stands before it, as
    // in "=5".
    if (equals <= 0)
        return { {}, OptionError::malformedSetting, "--set needs ID=VALUE, got '" + text + "'" };

    const auto id = text.substring (0, equals);
    // Everything after the first equals sign, so "ID=1=2" gives "1=2" and "ID=" gives an empty
    // text. parseNumber refuses both.
    const auto valueText = text.substring (equals + 1);

    const auto index = findParameter (id);
    if (index < 0)
        return { {}, OptionError::unknownParameter, "unknown parameter '" + id + "' (parameters: " + parameterIdList() + ")" };

    const auto value = parseNumber (valueText);
    if (!value)
        return { {}, OptionError::notANumber, "'" + valueText + "' is not a number (in --set " + text + ")" };

    // A host would clamp silently; on a command line an out-of-range value is
    // almost always a typo, so it is named instead.
    const auto& definition = parameterTable[(size_t) index];
    // Both limits are themselves allowed. The test uses the double as typed, before it is narrowed
    // to float for the setting.
    if (*value < definition.minimum || *value > definition.maximum)
        return { {}, OptionError::outOfRange, id + "=" + valueText + " is outside " + formatNumber (definition.minimum) + " to " + formatNumber (definition.maximum) };

    return { { index, (float) *value }, OptionError::none, {} };
}

// Digits only: no sign, no spaces, no decimals, and nothing that overflows.
std::optional<juce::uint64> parseWholeNumber (const juce::String& text,
                                              juce::uint64 largest = std::numeric_limits<juce::uint64>::max())
{
    // strtoull would skip leading spaces and accept a minus sign, turning "-1" into the largest
    // value, so only plain digits may reach it.
    if (text.isEmpty() || !text.containsOnly ("0123456789"))
        return std::nullopt;

    // strtoull sets errno on overflow but does not clear it on success, so an ERANGE left by an
    // earlier call would refuse a good number.
    errno = 0;
    const auto value = std::strtoull (text.toRawUTF8(), nullptr, 10);
    // On overflow strtoull returns its largest value, which is also a valid input:
    // 18446744073709551615 passes, while one more is told apart only by errno.
    if (errno == ERANGE || value > largest)
        return std::nullopt;

    return (juce::uint64) value;
}

std::optional<int> parseCount (const juce::String& text, int largest)
{
    // Since the limit is itself an int, a value that passes fits the cast below. Zero is refused
    // separately, as a count starts at 1.
    const auto value = parseWholeNumber (text, (juce::uint64) largest);
    if (!value || *value < 1)
        return std::nullopt;

    return (int) *value;
}

// As returned by parseShard, 1 <= index <= count <= mostShards holds.
struct Shard
{
    int index;
    int count;
};

std::optional<Shard> parseShard (const juce::String& text)
{
    // Splits at the first slash: "2/4" gives 2 and 4. In "2/4/8" the count text is "4/8", which
    // fails the digits test, and "/4" fails on its empty index.
    const auto slash = text.indexOfChar ('/');
    if (slash < 0)
        return std::nullopt;

    const auto index = parseCount (text.substring (0, slash), mostShards);
    const auto count = parseCount (text.substring (slash + 1), mostShards);
    // An index equal to the count is the last share, so "4/4" is accepted and "5/4" is not.
    if (!index || !count || *index > *count)
        return std::nullopt;

    return Shard { *index, *count };
}

std::optional<double> parseRate (const juce::String& text)
{
    const auto value = parseNumber (text);
    // Both limits are allowed, and so are fractional rates. A NaN would slip through these
    // comparisons, but parseNumber has already refused it.
    if (!value || *value < lowestRate || *value > highestRate)
        return std::nullopt;

    return value;
}
} // namespace

// Walks the arguments once from left to right, then applies the checks that depend on the whole
// line, so the order of options and files does not matter to them. The first error met is the one
// reported. A repeated option keeps its last value, except --set, which accumulates.
ParsedOptions parseRenderOptions (const juce::StringArray& arguments)
{
    ParsedOptions result;
    auto& options = result.options;
    // Filled as batch options are met, but copied into the result only if --out-dir was given,
    // since the caller takes the presence of a batch as the choice of mode.
    BatchOptions batch;
    juce::StringArray files;
    juce::String firstBatchOption; // one that means nothing without --out-dir

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        if (argument == "--help" || argument == "-h")
        {
            // Returns at once, so nothing after --help is checked, though an error before it has
            // already been reported. Where another option expects a value, "--help" is taken as
            // that value and never gets here.
            options.showHelp = true;
            return result;
        }

        if (argument == "--list-presets")
        {
            // Carries on instead of returning, so a mistake later on the line is still reported.
            options.listPresets = true;
            continue;
        }

        if (argument == "--raw")
        {
            options.raw = true;
            continue;
        }

        if (argument == "--recursive" || argument == "--overwrite")
        {
            (argument == "--recursive" ? batch.recursive : batch.overwrite) = true;
            // Keeps the first such option, since that is the one named if --out-dir turns out to
            // be missing.
            firstBatchOption = firstBatchOption.isEmpty() ? argument : firstBatchOption;
            continue;
        }

        // An option added to this list also needs its own branch below, because the last else
        // treats whatever is left as --block.
        const auto takesValue = argument == "--set" || argument == "--preset" || argument == "--rate"
            || argument == "--block" || argument == "--seed" || argument == "--out-dir"
            || argument == "--jobs" || argument == "--shard";

        if (takesValue)
        {
            if (i + 1 >= arguments.size())
                return failure (OptionError::missingValue, argument + " needs a value");

            // Moves the loop on as well, so the value is not read again as an option or a file. It
            // is taken whatever it looks like, even with a leading dash. The reference held in
            // argument still names the option.
            const auto& value = arguments[++i];

            if (argument == "--set")
            {
                const auto setting = parseSetting (value);
                if (setting.error != OptionError::none)
                    return failure (setting.error, setting.message);

                // Setting the same ID twice keeps both entries; setUpProcessor applies them in
                // this order, so the later one wins.
                options.settings.push_back (setting.setting);
            }
            else if (argument == "--preset")
            {
                // An empty name means "no preset" to setUpProcessor and checkPreset, so letting it
                // through would quietly render with the defaults.
                if (value.isEmpty())
                    return failure (OptionError::missingValue, "--preset needs a preset name");

                options.presetName = value;
            }
            else if (argument == "--rate")
            {
                const auto rate = parseRate (value);
                if (!rate)
                    return failure (OptionError::badRate,
                                    "--rate needs a sample rate from " + formatNumber (lowestRate) + " to "
                                        + formatNumber (highestRate) + " Hz, got '" + value + "'");

                options.processorRate = rate;
            }
            else if (argument == "--seed")
            {
                // No upper limit is passed, so the whole 64-bit range is open. Zero is a real
                // seed, which is why "not given" is an empty optional and not 0.
                const auto seed = parseWholeNumber (value);
                if (!seed)
                    return failure (OptionError::badSeed, "--seed needs a whole number from 0 to " + juce::String (std::numeric_limits<juce::uint64>::max()) + ", got '" + value + "'");

                options.seed = seed;
            }
            else if (argument == "--out-dir")
            {
                // An empty folder name is how the code after the loop recognises a single-file
                // render, so it must not be stored as a value.
                if (value.isEmpty())
                    return failure (OptionError::missingValue, "--out-dir needs a folder");

                batch.outputFolder = value;
            }
            else if (argument == "--jobs")
            {
                const auto jobs = parseCount (value, mostJobs);
                if (!jobs)
                    return failure (OptionError::badJobs, "--jobs needs a whole number from 1 to " + juce::String (mostJobs) + ", got '" + value + "'");

                batch.jobs = *jobs;
                firstBatchOption = firstBatchOption.isEmpty() ? argument : firstBatchOption;
            }
            else if (argument == "--shard")
            {
                const auto shard = parseShard (value);
                if (!shard)
                    return failure (OptionError::badShard, "--shard needs K/N with 1 <= K <= N <= " + juce::String (mostShards) + ", got '" + value + "'");

                batch.shardIndex = shard->index;
                batch.shardCount = shard->count;
                firstBatchOption = firstBatchOption.isEmpty() ? argument : firstBatchOption;
            }
            else
            {
                // Only --block is left for this branch.
                const auto blockSize = parseCount (value, largestBlockSize);
                if (!blockSize)
                    return failure (OptionError::badBlockSize,
                                    "--block needs a whole number from 1 to " + juce::String (largestBlockSize)
                                        + ", got '" + value + "'");

                options.blockSize = *blockSize;
            }

            continue;
        }

        // This also refuses a file name that begins with a dash; such a file can be given as
        // "./-name".
        if (argument.startsWith ("-"))
            return failure (OptionError::unknownOption, "unknown option '" + argument + "' (see --help)");

        // Files may stand anywhere among the options. Their meaning is settled after the loop,
        // when it is known whether this is a batch.
        files.add (argument);
    }

    // Listing needs no files, so the checks below are skipped. If files were given as well, they
    // are still checked, and main then lists the presets without rendering.
    if (options.listPresets && files.isEmpty())
        return result;

    // In a batch every plain argument is an input, so there is no upper limit on their number, and
    // inputPath and outputPath stay empty.
    if (batch.outputFolder.isNotEmpty())
    {
        if (files.isEmpty())
            return failure (OptionError::missingFiles, "--out-dir needs input files or folders (see --help)");

        batch.inputs = files;
        result.batch = batch;
        return result;
    }

    // Can only be decided after the loop, because --out-dir may follow the option that needs it,
    // as in "--jobs 4 --out-dir out in".
    if (firstBatchOption.isNotEmpty())
        return failure (OptionError::batchOptionWithoutOutputFolder,
                        firstBatchOption + " applies only to a batch (--out-dir DIR)");

    if (files.size() < 2)
        return failure (OptionError::missingFiles, "needs an input and an output file (see --help)");

    // Names the first argument too many, which often points at a path with an unquoted space.
    if (files.size() > 2)
        return failure (OptionError::tooManyFiles, "unexpected extra argument '" + files[2] + "'");

    options.inputPath = files[0];
    options.outputPath = files[1];
    return result;
}

// Asks the system for this process's processor mask first and falls back to the machine's count if
// that fails, so the result is at least 1.
int defaultJobs()
{
#ifdef _WIN32
    DWORD_PTR allowed = 0, system = 0;
    // The mask has one bit per processor, so the number of set bits is the number of jobs: a mask
    // of binary 1011 gives 3. A zero mask says nothing useful and falls through.
    if (GetProcessAffinityMask (GetCurrentProcess(), &allowed, &system) != 0 && allowed != 0)
        return (int) std::bitset<sizeof (allowed) * 8> (allowed).count();
#else
    cpu_set_t allowed;
    CPU_ZERO (&allowed);
    // Process id 0 means the calling thread. The call fails on a machine with more processors than
    // cpu_set_t has room for, and the fallback below then applies.
    if (sched_getaffinity (0, sizeof (allowed), &allowed) == 0 && CPU_COUNT (&allowed) > 0)
        return CPU_COUNT (&allowed);
#endif

    // hardware_concurrency may return 0 when the count is unknown, and zero jobs would render
    // nothing.
    return (int) std::max (1u, std::thread::hardware_concurrency());
}

juce::String usageText()
{
    juce::StringArray ids;
    // Built from the table itself, so a new or changed parameter shows up in the help without an
    // edit here.
    for (const auto& parameter : parameterTable)
        ids.add ("  " + juce::String (parameter.id).paddedRight (' ', 12) + formatNumber (parameter.minimum) + " to "
                 + formatNumber (parameter.maximum) + " " + parameter.suffix + ", default "
                 + formatNumber (parameter.defaultValue));

    const auto rateRange = formatNumber (lowestRate) + " to " + formatNumber (highestRate);
    // The limits and the job count are filled in from the code, but the default block size of 512
    // and the seed's range are typed out, so a change to either in RenderOptions needs a change
    // here too.
    const juce::StringArray lines {
        "Usage: marrowtone-render IN OUT [--preset NAME] [--set ID=VALUE]... [--rate HZ] [--block N] [--seed N] [--raw]",
        "       marrowtone-render --out-dir DIR [--recursive] [--jobs N] [--shard K/N] [--overwrite] [options] IN...",
        "       marrowtone-render --list-presets",
        "",
        "Runs a WAV, AIFF or FLAC file (mono or stereo) through the Marrowtone processor",
        "and writes OUT as a 24-bit WAV at the input's rate, as a DAW's bounce of the",
        "track would be: lined up with IN (the plug-in's latency taken out), as long as",
        "IN and ending with its last sample, at full drive from the first sample, so",
        "that one-shots keep their attacks where they were. --raw gives what a plug-in",
        "instance itself plays. OUT is written in full or not at all, and never over IN.",
        "",
        "  --preset NAME    load a factory or user preset first (see --list-presets)",
        "  --set ID=VALUE   set a parameter in its own units, after the preset; repeatable",
        "  --rate HZ        prepare the processor at HZ instead of the file's rate; the",
        "                   samples are not resampled and OUT keeps the file's rate, so",
        "                   this renders what a host running at HZ makes of these samples",
        "                   (" + rateRange + ")",
        "  --block N        host block size in samples, default 512, the last block shorter",
        "                   (1 to " + juce::String (largestBlockSize) + ")",
        "  --seed N         make the hiss a fixed function of N (0 to 2^64-1), so the same",
        "                   input and settings give the same file on every run; without it",
        "                   the hiss is new on every run, as in a host",
        "  --raw            write what a freshly inserted instance plays into a host that",
        "                   compensates nothing: OUT starts late by the plug-in's latency",
        "                   (12 ms and a few samples), loses as much of IN's end, and its",
        "                   drive fades in over the first block",
        "  --list-presets   print the factory presets, then the user presets, and exit",
        "  --help           print this text and exit",
        "",
        "Batch (--out-dir): renders every IN file, and the WAV, AIFF and FLAC files in every",
        "IN folder, into DIR under the same relative path with a .wav ending, with the",
        "same options for all. A file that fails is reported on one line and the rest go",
        "on; the exit status is 1 if any failed. Nothing is rendered if two inputs would",
        "share an output, an output would replace an input, or an output already exists.",
        "With --seed, each file's hiss follows from N and its relative path alone.",
        "",
        "  --out-dir DIR    the folder to render into (created if missing)",
        "  --recursive      take the subfolders of IN folders too",
        "  --jobs N         render N files at once (default: one per core, here "
            + juce::String (defaultJobs()) + ")",
        "  --shard K/N      render only the K-th of N equal shares of the batch, taken by",
        "                   sorted relative path, so N machines can share one batch",
        "  --overwrite      replace outputs that already exist",
        "",
        "Parameters:",
    };

    // The joins put line breaks only between entries, so the one before the parameter rows and the
    // last one are added by hand; main prints the text as it is.
    return lines.joinIntoString ("\n") + "\n" + ids.joinIntoString ("\n") + "\n";
}
} // namespace marrowtone::render
