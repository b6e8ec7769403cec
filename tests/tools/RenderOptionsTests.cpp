// Proves the renderer's command-line parser accepts the documented forms and
// names the right kind of error for each malformed command line.
#include "RenderOptions.h"

#include "ParameterTable.h"

#include <gtest/gtest.h>

#include <initializer_list>

using namespace marrowtone::render;

namespace
{
// Feeds argument lists to parseRenderOptions as a shell would hand them over, already split and
// without the program name, and checks the ParsedOptions that come back. That result carries an
// error kind with its message, the options of a render, and a batch that is present only when
// --out-dir was given. Tests of accepted lines check the error before they look at the fields.
// Rejected lines share one table and one loop, so a new kind of mistake needs only a new row.
ParsedOptions parse (std::initializer_list<const char*> arguments)
{
    juce::StringArray array;
    for (const auto* argument : arguments)
        array.add (argument);

    return parseRenderOptions (array);
}
} // namespace

TEST (RenderOptions, TwoFilesAloneGiveTheDefaults)
{
    const auto parsed = parse ({ "in.wav", "out.wav" });

    // ASSERT stops the test here on an error, since the options of a rejected line say nothing
    // about the defaults, and prints the parser's message as the reason.
    ASSERT_EQ (parsed.error, OptionError::none) << parsed.message;
    EXPECT_EQ (parsed.options.inputPath, "in.wav");
    EXPECT_EQ (parsed.options.outputPath, "out.wav");
    EXPECT_EQ (parsed.options.blockSize, 512);
    // An empty optional keeps "no rate asked for" apart from any number.
    EXPECT_FALSE (parsed.options.processorRate.has_value());
    EXPECT_TRUE (parsed.options.presetName.isEmpty());
    EXPECT_TRUE (parsed.options.settings.empty());
    EXPECT_FALSE (parsed.options.showHelp);
    EXPECT_FALSE (parsed.options.listPresets);
    EXPECT_FALSE (parsed.options.raw);
}

TEST (RenderOptions, OptionsMayComeBeforeBetweenAndAfterTheFiles)
{
    // The two arguments that are neither options nor option values become input and output in the
    // order they appear, wherever they stand. --raw takes no value, so the --set right after it
    // must still be read as an option. The preset name is one argument despite its space, because
    // the shell has already dealt with quoting.
    const auto parsed = parse ({ "--preset", "Grandma's Piano", "in.aiff", "--set", "lowPass=12000", "out.wav",
                                 "--set", "noise=-80", "--rate", "96000", "--block", "64", "--raw", "--set", "lowPass=9000" });

    ASSERT_EQ (parsed.error, OptionError::none) << parsed.message;
    const auto& options = parsed.options;
    EXPECT_EQ (options.inputPath, "in.aiff");
    EXPECT_EQ (options.outputPath, "out.wav");
    EXPECT_EQ (options.presetName, "Grandma's Piano");
    // Comparing an optional with a plain number is true only if it holds a value, so this also
    // proves that the rate was set.
    EXPECT_EQ (options.processorRate, 96000.0);
    EXPECT_EQ (options.blockSize, 64);
    EXPECT_TRUE (options.raw);

    // Kept in command-line order, so a later --set of the same ID wins.
    ASSERT_EQ (options.settings.size(), 3u);
    EXPECT_EQ (options.settings[0].index, marrowtone::lowPassIndex);
    EXPECT_EQ (options.settings[0].value, 12000.0f);
    EXPECT_EQ (options.settings[1].index, marrowtone::noiseIndex);
    EXPECT_EQ (options.settings[1].value, -80.0f);
    EXPECT_EQ (options.settings[2].index, marrowtone::lowPassIndex);
    EXPECT_EQ (options.settings[2].value, 9000.0f);
}

TEST (RenderOptions, EveryParameterIsAcceptedAtBothEndsOfItsRange)
{
    // Walking the table covers a newly added parameter without a change here. It also pins the
    // rule that a setting's index is the parameter's position in the table.
    for (size_t i = 0; i < marrowtone::parameterTable.size(); ++i)
    {
        const auto& definition = marrowtone::parameterTable[i];
        for (const auto value : { definition.minimum, definition.maximum })
        {
            // The limit goes through text and back and is then compared exactly, so both its
            // printing and its parsing must preserve the value. Both ends of the range are
            // inclusive.
            const auto setting = juce::String (definition.id) + "=" + juce::String (value);
            // The raw pointer stays valid because setting outlives the call, and parse copies the
            // text into its own array.
            const auto parsed = parse ({ "in.wav", "out.wav", "--set", setting.toRawUTF8() });

            ASSERT_EQ (parsed.error, OptionError::none) << setting << ": " << parsed.message;
            ASSERT_EQ (parsed.options.settings.size(), 1u);
            EXPECT_EQ (parsed.options.settings[0].index, (int) i);
            EXPECT_EQ (parsed.options.settings[0].value, value);
        }
    }
}

TEST (RenderOptions, NumbersMayUseDecimalsAndExponents)
{
    // 1.5e1 is 15, and -.25 has no digit before the point. Both are exact in binary, so they can
    // be compared without a tolerance. 65536 is the largest block accepted; the table of malformed
    // lines has 65537 just beyond it.
    const auto parsed = parse ({ "in.wav", "out.wav", "--set", "wow=1.5e1", "--set", "saturation=-.25",
                                 "--rate", "44100.5", "--block", "65536" });

    ASSERT_EQ (parsed.error, OptionError::none) << parsed.message;
    EXPECT_EQ (parsed.options.settings[0].value, 15.0f);
    EXPECT_EQ (parsed.options.settings[1].value, -0.25f);
    EXPECT_EQ (parsed.options.processorRate, 44100.5);
    EXPECT_EQ (parsed.options.blockSize, largestBlockSize);
}

TEST (RenderOptions, OutDirMakesABatchOfEveryFileArgument)
{
    // The seed is 2^64 - 1, the largest that fits in 64 bits. A parser that went through double
    // would round it up to 2^64, so this value proves that the digits are read as an integer.
    const auto parsed = parse ({ "--out-dir", "wet", "dry", "--recursive", "--seed", "18446744073709551615", "one.wav",
                                 "--jobs", "3", "--shard", "2/5", "--overwrite", "--set", "wow=10", "--raw" });

    ASSERT_EQ (parsed.error, OptionError::none) << parsed.message;
    // The optional is dereferenced on the next line, so the test must stop here if it is empty.
    ASSERT_TRUE (parsed.batch.has_value());
    const auto& batch = *parsed.batch;
    EXPECT_EQ (batch.outputFolder, "wet");
    // Inputs keep their command-line order, and "dry" is not taken as an output although it
    // follows the folder name.
    EXPECT_EQ (batch.inputs, juce::StringArray ("dry", "one.wav"));
    EXPECT_TRUE (batch.recursive);
    EXPECT_TRUE (batch.overwrite);
    EXPECT_EQ (batch.jobs, 3);
    // Shards count from one, as typed: 2/5 is stored as 2 and 5.
    EXPECT_EQ (batch.shardIndex, 2);
    EXPECT_EQ (batch.shardCount, 5);
    EXPECT_EQ (parsed.options.seed, 18446744073709551615ull);
    EXPECT_TRUE (parsed.options.raw);
    ASSERT_EQ (parsed.options.settings.size(), 1u);

    // The defaults: every core, the whole batch, nothing replaced.
    const auto plain = parse ({ "--out-dir", "wet", "a.wav" });
    ASSERT_TRUE (plain.batch.has_value());
    // Zero can only mean that --jobs was left out, because typing --jobs 0 gives badJobs.
    EXPECT_EQ (plain.batch->jobs, 0);
    EXPECT_EQ (plain.batch->shardIndex, 1);
    EXPECT_EQ (plain.batch->shardCount, 1);
    EXPECT_FALSE (plain.batch->recursive);
    EXPECT_FALSE (plain.batch->overwrite);
    EXPECT_FALSE (plain.options.seed.has_value());

    // Two files without --out-dir stay one render, seeded or not.
    const auto single = parse ({ "in.wav", "out.wav", "--seed", "0" });
    EXPECT_FALSE (single.batch.has_value());
    // Zero is a real seed and must not be confused with no seed, which is an empty optional.
    EXPECT_EQ (single.options.seed, 0ull);
}

TEST (RenderOptions, HelpAndListPresetsNeedNoFiles)
{
    // The unknown option after --help would be an error on its own; here help wins, so a user who
    // asks for it gets it.
    const auto help = parse ({ "--help", "--no-such-option" });
    EXPECT_EQ (help.error, OptionError::none);
    EXPECT_TRUE (help.options.showHelp);

    const auto list = parse ({ "--list-presets" });
    EXPECT_EQ (list.error, OptionError::none);
    EXPECT_TRUE (list.options.listPresets);
}

TEST (RenderOptions, EachMalformedCommandLineNamesItsError)
{
    // An initializer_list does not own its strings. The arrays behind it live as long as the cases
    // array because the rows are initialised in place, so do not copy a Case out of this test.
    struct Case
    {
        std::initializer_list<const char*> arguments;
        OptionError expected;
    };

    // Most rows break a single rule, so that the expected error is the only fitting one. Pairs
    // mark the limits: rates 7999 and 384001 lie just outside, and shards 0/3 and 4/3 fall either
    // side of 1 to 3. 99999999999 does not fit in 32 bits and must be refused, not wrapped into a
    // valid block size. "-5" after --block is taken as its value despite the dash, hence
    // badBlockSize. An empty value is missingValue for --preset and --out-dir, but badSeed for
    // --seed.
    const Case cases[] = {
        { {}, OptionError::missingFiles },
        { { "in.wav" }, OptionError::missingFiles },
        { { "in.wav", "out.wav", "third.wav" }, OptionError::tooManyFiles },
        { { "in.wav", "out.wav", "--louder" }, OptionError::unknownOption },
        { { "-x", "in.wav", "out.wav" }, OptionError::unknownOption },
        { { "in.wav", "out.wav", "--set" }, OptionError::missingValue },
        { { "in.wav", "out.wav", "--block" }, OptionError::missingValue },
        { { "in.wav", "out.wav", "--preset", "" }, OptionError::missingValue },
        { { "in.wav", "out.wav", "--set", "lowPass" }, OptionError::malformedSetting },
        { { "in.wav", "out.wav", "--set", "=12000" }, OptionError::malformedSetting },
        { { "in.wav", "out.wav", "--set", "volume=1" }, OptionError::unknownParameter },
        { { "in.wav", "out.wav", "--set", "lowpass=12000" }, OptionError::unknownParameter },
        { { "in.wav", "out.wav", "--set", "lowPass=" }, OptionError::notANumber },
        { { "in.wav", "out.wav", "--set", "lowPass=loud" }, OptionError::notANumber },
        { { "in.wav", "out.wav", "--set", "lowPass=12k" }, OptionError::notANumber },
        { { "in.wav", "out.wav", "--set", "lowPass= 12000" }, OptionError::notANumber },
        { { "in.wav", "out.wav", "--set", "noise=nan" }, OptionError::notANumber },
        { { "in.wav", "out.wav", "--set", "noise=-inf" }, OptionError::notANumber },
        { { "in.wav", "out.wav", "--set", "lowPass=7999" }, OptionError::outOfRange },
        { { "in.wav", "out.wav", "--set", "saturation=24.5" }, OptionError::outOfRange },
        { { "in.wav", "out.wav", "--block", "0" }, OptionError::badBlockSize },
        { { "in.wav", "out.wav", "--block", "-5" }, OptionError::badBlockSize },
        { { "in.wav", "out.wav", "--block", "1.5" }, OptionError::badBlockSize },
        { { "in.wav", "out.wav", "--block", "abc" }, OptionError::badBlockSize },
        { { "in.wav", "out.wav", "--block", "65537" }, OptionError::badBlockSize },
        { { "in.wav", "out.wav", "--block", "99999999999" }, OptionError::badBlockSize },
        { { "in.wav", "out.wav", "--rate", "fast" }, OptionError::badRate },
        { { "in.wav", "out.wav", "--rate", "0" }, OptionError::badRate },
        { { "in.wav", "out.wav", "--rate", "-44100" }, OptionError::badRate },
        { { "in.wav", "out.wav", "--rate", "7999" }, OptionError::badRate },
        { { "in.wav", "out.wav", "--rate", "384001" }, OptionError::badRate },
        { { "in.wav", "out.wav", "--seed" }, OptionError::missingValue },
        { { "in.wav", "out.wav", "--seed", "-1" }, OptionError::badSeed },
        { { "in.wav", "out.wav", "--seed", "1.5" }, OptionError::badSeed },
        { { "in.wav", "out.wav", "--seed", "0x10" }, OptionError::badSeed },
        { { "in.wav", "out.wav", "--seed", "18446744073709551616" }, OptionError::badSeed },
        { { "in.wav", "out.wav", "--seed", "" }, OptionError::badSeed },
        { { "--out-dir" }, OptionError::missingValue },
        { { "--out-dir", "", "a.wav" }, OptionError::missingValue },
        { { "--out-dir", "wet" }, OptionError::missingFiles },
        { { "--out-dir", "wet", "a.wav", "--jobs", "0" }, OptionError::badJobs },
        { { "--out-dir", "wet", "a.wav", "--jobs", "1025" }, OptionError::badJobs },
        { { "--out-dir", "wet", "a.wav", "--jobs", "two" }, OptionError::badJobs },
        { { "--out-dir", "wet", "a.wav", "--shard", "0/3" }, OptionError::badShard },
        { { "--out-dir", "wet", "a.wav", "--shard", "4/3" }, OptionError::badShard },
        { { "--out-dir", "wet", "a.wav", "--shard", "3" }, OptionError::badShard },
        { { "--out-dir", "wet", "a.wav", "--shard", "1/0" }, OptionError::badShard },
        { { "--out-dir", "wet", "a.wav", "--shard", "1/3/4" }, OptionError::badShard },
        { { "--out-dir", "wet", "a.wav", "--shard", "/3" }, OptionError::badShard },
        { { "in.wav", "out.wav", "--jobs", "2" }, OptionError::batchOptionWithoutOutputFolder },
        { { "in.wav", "out.wav", "--shard", "1/2" }, OptionError::batchOptionWithoutOutputFolder },
        { { "--recursive", "in.wav", "out.wav" }, OptionError::batchOptionWithoutOutputFolder },
        { { "in.wav", "out.wav", "--overwrite" }, OptionError::batchOptionWithoutOutputFolder },
    };

    for (const auto& testCase : cases)
    {
        const auto parsed = parse (testCase.arguments);
        // Joined only to label a failure. The first row has no arguments, so its label is empty.
        const auto commandLine = juce::StringArray (testCase.arguments.begin(), (int) testCase.arguments.size())
                                     .joinIntoString (" ");

        // EXPECT lets the loop go on, so one run reports every row that fails.
        EXPECT_EQ (parsed.error, testCase.expected) << commandLine << " gave: " << parsed.message;
        EXPECT_TRUE (parsed.message.isNotEmpty()) << commandLine;
        // Either character alone fails the check, so a message always fits on one line.
        EXPECT_FALSE (parsed.message.containsAnyOf ("\r\n")) << commandLine;
    }
}
