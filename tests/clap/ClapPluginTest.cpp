// Loads the built Marrowtone.clap into our own CLAP host and checks what a
// strict host checks: identity, ports, parameters and their text, events at
// their sample, flush, latency, every block size, state through partial
// streams, bad input, the lifecycle and thread rules, and an audio thread
// that never allocates.
#include "AllocationCounter.h"
#include "ClapTestSupport.h"

#include <clap/plugin-features.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

using namespace clap_test;

namespace
{
// Empty fixtures: each takes the shared library pointer and the host from ClapTest, and exists so
// that its tests run and can be filtered under their own suite name.
class ClapIdentity : public ClapTest
{
};
class ClapParameters : public ClapTest
{
};
class ClapProcess : public ClapTest
{
};
class ClapState : public ClapTest
{
};
class ClapLifecycle : public ClapTest
{
};

// What one parameter must report about itself. The ranges also serve the state tests, which check
// that a damaged state cannot push a value outside them.
struct ExpectedParameter
{
    clap_id id;
    const char* name;
    double minimum, maximum, defaultValue;
    // Compared with the CLAP_PARAM_IS_STEPPED flag in both directions, so a flag set by mistake
    // fails as well as a missing one.
    bool stepped;
};

// The order matters: entry i is compared with what get_info returns for index i. A new parameter
// also needs the literal counts of 5 in the parameter tests changed.
constexpr ExpectedParameter expectedParameters[] = {
    { ids::saturation, "Saturation", -24.0, 24.0, 0.0, false },
    { ids::lowPass, "Low Pass", 8000.0, 22000.0, 18000.0, true },
    { ids::noise, "Noise", -80.0, 0.0, -20.0, false },
    { ids::wow, "Wow", 0.0, 100.0, 2.0, false },
    { ids::flutter, "Flutter", 0.0, 100.0, 2.0, false },
};

// Returns the plugin's display text, or "refused" when it declines. The buffer starts as
// "untouched", so a call that reports success without writing anything shows up in the comparison.
std::string text (ClapInstance& instance, clap_id id, double value)
{
    char display[64] = "untouched";
    if (!instance.params->value_to_text (instance.plugin, id, value, display, sizeof (display)))
        return "refused";
    return display;
}

// A quiet 440 Hz tone, the same in both channels.
void fillTone (StereoBlock& block, double sampleRate, uint64_t startSample)
{
    for (uint32_t i = 0; i < block.frames; ++i)
    {
        // Time comes from the absolute sample number, so blocks filled with a running startSample
        // join without a jump in phase. Passing 0 for each block would put a click at every
        // boundary. At 0.25 peak the tone has an RMS of 0.25 / sqrt (2), about 0.177, which later
        // tests compare with.
        const auto t = (double) (startSample + i) / sampleRate;
        block.left[i] = block.right[i] = (float) (0.25 * std::sin (2.0 * M_PI * 440.0 * t));
    }
}

// Silence with the hiss at its floor and no wobble, so what comes out
// follows the Noise parameter alone.
void settleForHissChecks (ClapInstance& instance)
{
    instance.flush (InputEvents().value (0, ids::noise, -80.0).value (0, ids::wow, 0.0).value (0, ids::flutter, 0.0));
}
} // namespace

TEST (ClapLibraryLoad, ResolvesEveryLibraryAtOnceExportsOnlyItsEntryAndUnloadsCleanly)
{
    // The second round loads the library again in the same process. Within a round the objects are
    // destroyed in reverse order of declaration: the instance first, then the host, then the
    // library, so the plugin's code is still there while its instance goes.
    for (int round = 0; round < 2; ++round)
    {
        ClapLibrary library (builtClapPath());
        ASSERT_TRUE (library.isLoaded()) << library.error;
        EXPECT_NE (library.symbol ("clap_entry"), nullptr);
        // JUCE plugins define this function internally. Finding it from outside would mean that
        // symbols other than the CLAP entry are exported.
        EXPECT_EQ (library.symbol ("createPluginFilter"), nullptr);
        EXPECT_EQ (library.entry->get_factory ("clap.no-such-factory"), nullptr);

        TestHost host;
        ClapInstance instance (library, host);
        ASSERT_TRUE (instance.isValid());
        // The instance is left active when the round ends, so its teardown starts from the
        // activated state and not only from an idle one.
        EXPECT_TRUE (instance.activate (48000.0, 512));
    }
}

TEST_F (ClapIdentity, DescribesMarrowtoneByQuillfenAsAStereoAndMonoDistortionEffect)
{
    ASSERT_TRUE (library->isLoaded()) << library->error;
    const auto& factory = *library->factory;
    // Fatal on failure, because the descriptor at index 0 is dereferenced below.
    ASSERT_EQ (factory.get_plugin_count (&factory), 1u);
    EXPECT_EQ (factory.get_plugin_descriptor (&factory, 1), nullptr);

    const auto& descriptor = *factory.get_plugin_descriptor (&factory, 0);
    EXPECT_TRUE (clap_version_is_compatible (descriptor.clap_version));
    EXPECT_STREQ (descriptor.id, "audio.quillfen.marrowtone");
    EXPECT_STREQ (descriptor.name, "Marrowtone");
    EXPECT_STREQ (descriptor.vendor, "Quillfen");
    EXPECT_STREQ (descriptor.url, "https://quillfen.audio");
    EXPECT_STREQ (descriptor.version, "1.4.1");
    EXPECT_NE (std::string (descriptor.description), "");

    std::vector<std::string> features;
    // The feature list has no count; a null pointer ends it.
    for (auto** feature = descriptor.features; *feature != nullptr; ++feature)
        features.emplace_back (*feature);
    EXPECT_EQ (features, (std::vector<std::string> { "audio-effect", "distortion", "stereo", "mono" }));

    // An id the factory does not know, and no id at all, must both give a null plugin.
    EXPECT_EQ (factory.create_plugin (&factory, host.clapHost(), "audio.quillfen.other"), nullptr);
    EXPECT_EQ (factory.create_plugin (&factory, host.clapHost(), nullptr), nullptr);
}

TEST_F (ClapIdentity, HasOneStereoMainInputAndOutputThatMayShareABuffer)
{
    ClapInstance instance (*library, host);
    ASSERT_TRUE (instance.isValid());
    ASSERT_NE (instance.audioPorts, nullptr);

    for (const auto isInput : { true, false })
    {
        ASSERT_EQ (instance.audioPorts->count (instance.plugin, isInput), 1u);
        clap_audio_port_info_t info {};
        ASSERT_TRUE (instance.audioPorts->get (instance.plugin, 0, isInput, &info));
        EXPECT_STREQ (info.name, isInput ? "Input" : "Output");
        EXPECT_EQ (info.channel_count, 2u);
        EXPECT_STREQ (info.port_type, "stereo");
        // Masked, so that further flags on the port do not fail the check.
        EXPECT_EQ (info.flags & CLAP_AUDIO_PORT_IS_MAIN, (uint32_t) CLAP_AUDIO_PORT_IS_MAIN);
        // The pair is named by port id, and CLAP_INVALID_ID would mean none, so 0 here is a real
        // partner: the port with id 0 on the other side.
        EXPECT_EQ (info.in_place_pair, 0u);
        EXPECT_FALSE (instance.audioPorts->get (instance.plugin, 1, isInput, &info));
    }
}

TEST_F (ClapParameters, ShowsFiveAutomatableParametersWithStableIdsInTheirOwnUnits)
{
    ClapInstance instance (*library, host);
    ASSERT_TRUE (instance.isValid());
    ASSERT_EQ (instance.params->count (instance.plugin), 5u);

    for (uint32_t i = 0; i < 5; ++i)
    {
        const auto& expected = expectedParameters[i];
        clap_param_info_t info {};
        ASSERT_TRUE (instance.params->get_info (instance.plugin, i, &info));
        EXPECT_EQ (info.id, expected.id) << expected.name;
        EXPECT_STREQ (info.name, expected.name);
        EXPECT_EQ (info.min_value, expected.minimum) << expected.name;
        EXPECT_EQ (info.max_value, expected.maximum) << expected.name;
        EXPECT_EQ (info.default_value, expected.defaultValue) << expected.name;
        EXPECT_TRUE (info.flags & CLAP_PARAM_IS_AUTOMATABLE) << expected.name;
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, expected.stepped) << expected.name;
        // Nothing has been set on this instance yet, so its current value must be the default that
        // get_info announces.
        EXPECT_EQ (instance.value (expected.id), expected.defaultValue) << expected.name;
    }

    clap_param_info_t info {};
    // Valid indices run from 0 to 4, so 5 is the first one past the end.
    EXPECT_FALSE (instance.params->get_info (instance.plugin, 5, &info));
}

TEST_F (ClapParameters, PrintsValuesWithTheirUnitAndReadsBackWhatItPrinted)
{
    ClapInstance instance (*library, host);
    ASSERT_TRUE (instance.isValid());

    // The values have no more decimals than the text shows, so printing loses nothing and the way
    // back can be checked closely.
    const struct
    {
        clap_id id;
        double value;
        const char* shown;
    } cases[] = {
        { ids::saturation, 0.0, "0.00 dB" },
        { ids::saturation, -7.25, "-7.25 dB" },
        { ids::lowPass, 18000.0, "18000 Hz" },
        { ids::lowPass, 9876.0, "9876 Hz" },
        { ids::noise, -20.0, "-20.00 dB" },
        { ids::wow, 61.0, "61.00 %" },
        { ids::flutter, 13.37, "13.37 %" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (text (instance, c.id, c.value), c.shown);
        // Starts far outside all the ranges, so a call that returns true without writing a result
        // fails the comparison below.
        double readBack = -1.0e9;
        ASSERT_TRUE (instance.params->text_to_value (instance.plugin, c.id, c.shown, &readBack)) << c.shown;
        EXPECT_NEAR (readBack, c.value, 1.0e-4) << c.shown;
    }

    // Typed without the unit, or with other spacing.
    double typed = 0.0;
    ASSERT_TRUE (instance.params->text_to_value (instance.plugin, ids::lowPass, "12000", &typed));
    EXPECT_EQ (typed, 12000.0);
    // Spaces around the text and none before the unit: both must be tolerated.
    ASSERT_TRUE (instance.params->text_to_value (instance.plugin, ids::noise, " -33.5dB ", &typed));
    EXPECT_NEAR (typed, -33.5, 1.0e-4);
    // Typed beyond the range: clamped.
    ASSERT_TRUE (instance.params->text_to_value (instance.plugin, ids::saturation, "99 dB", &typed));
    // 99 lies above Saturation's maximum of 24, so the conversion succeeds with 24 and does not
    // refuse the text.
    EXPECT_EQ (typed, 24.0);
}

TEST_F (ClapParameters, RefusesUnknownIdsAndTextThatIsNoNumber)
{
    ClapInstance instance (*library, host);
    ASSERT_TRUE (instance.isValid());

    // 0 is a valid parameter index but no id, which catches code that confuses the two. The id
    // next to Saturation's catches a search that settles for a near match.
    const clap_id unknown[] = { 0, 5, CLAP_INVALID_ID, ids::saturation + 1 };
    for (const auto id : unknown)
    {
        double value = 0.0;
        char display[32];
        EXPECT_FALSE (instance.params->get_value (instance.plugin, id, &value)) << id;
        EXPECT_FALSE (instance.params->value_to_text (instance.plugin, id, 0.0, display, sizeof (display))) << id;
        EXPECT_FALSE (instance.params->text_to_value (instance.plugin, id, "0", &value)) << id;
    }

    double value = 0.0;
    EXPECT_FALSE (instance.params->text_to_value (instance.plugin, ids::wow, "loud", &value));
    EXPECT_FALSE (instance.params->text_to_value (instance.plugin, ids::wow, "", &value));
    EXPECT_FALSE (instance.params->text_to_value (instance.plugin, ids::wow, "%", &value));
    // Not-a-number and a null buffer of size 0 arrive together, so this shows that the pair is
    // refused, not which of the two is the reason.
    EXPECT_FALSE (instance.params->value_to_text (instance.plugin, ids::wow, std::nan (""), nullptr, 0));

    // A short display buffer gets a terminated, shortened text.
    char shortDisplay[4];
    // "18000 Hz" needs nine bytes with its terminator. Four bytes leave room for three characters,
    // and strlen can only measure them if the terminator is there.
    ASSERT_TRUE (instance.params->value_to_text (instance.plugin, ids::lowPass, 18000.0, shortDisplay, sizeof (shortDisplay)));
    EXPECT_EQ (std::strlen (shortDisplay), 3u);
}

// Without activation there is no audio processing to carry the changes, so flush alone must apply
// them. The results are read back twice: from the parameters and from the saved XML.
TEST_F (ClapParameters, FlushWhileInactiveAppliesValuesClampedAndSnappedAndIgnoresOthers)
{
    ClapInstance instance (*library, host);
    ASSERT_TRUE (instance.isValid());

    // A first change, saved, so that the later ones are not the parameters'
    // first and the state tree has nothing left to catch up on.
    instance.flush (InputEvents().value (0, ids::saturation, 3.0).value (0, ids::lowPass, 10000.0).value (0, ids::wow, 50.0));
    instance.save (4096);
    // In order: 7.5 is kept, 9000.4 snaps to 9000, -500 clamps to -80, 250 clamps to 100 and
    // 13.3749 snaps to 13.37. The two unknown ids change nothing. The not-a-number must leave
    // Flutter at 13.37, and the last Wow event, with its extra argument of 1, must leave Wow at
    // 100 and not set it to 5.
    instance.flush (InputEvents()
                        .value (0, ids::saturation, 7.5)
                        .value (0, ids::lowPass, 9000.4)
                        .value (0, ids::noise, -500.0)
                        .value (0, ids::wow, 250.0)
                        .value (0, ids::flutter, 13.3749)
                        .value (0, 77, 1.0)
                        .value (0, ids::saturation + 1, 1.0)
                        .value (0, ids::flutter, std::nan (""))
                        .value (0, ids::wow, 5.0, 1));

    EXPECT_EQ (instance.value (ids::saturation), 7.5);
    EXPECT_EQ (instance.value (ids::lowPass), 9000.0);
    EXPECT_EQ (instance.value (ids::noise), -80.0);
    EXPECT_EQ (instance.value (ids::wow), 100.0);
    // 13.3749 is 0.0049 away from 13.37, far more than the tolerance, so the check passes only if
    // the value was snapped to hundredths.
    EXPECT_NEAR (instance.value (ids::flutter), 13.37, 1.0e-5);

    // The saved state holds what the host set.
    const auto state = instance.save (4096);
    // A saved state is 8 bytes of header, the XML text and one closing zero byte. Cutting both
    // ends off leaves the XML.
    const std::string xml (state.begin() + 8, state.end() - 1);
    EXPECT_NE (xml.find ("id=\"saturation\" value=\"7.5\""), std::string::npos) << xml;
    EXPECT_NE (xml.find ("id=\"lowPass\" value=\"9000.0\""), std::string::npos) << xml;
    EXPECT_NE (xml.find ("id=\"wow\" value=\"100.0\""), std::string::npos) << xml;
}

// The audio thread changes the value at once, but the saved state follows on the main thread:
// flush asks the host for a callback, and the callback brings the state up to date.
TEST_F (ClapParameters, FlushWhileActiveTakesEffectAtOnceAndReachesTheStateThroughTheMainThread)
{
    ClapInstance instance (*library, host);
    ASSERT_TRUE (instance.activate (48000.0, 512));
    instance.flush (InputEvents().value (0, ids::noise, -30.0));
    instance.save (4096);
    // Cleared after the set-up calls, so that the count below holds only what the flush on the
    // audio thread asks for.
    host.callbacksRequested = 0;

    {
        // While this object lives, the host treats the calling thread as the audio thread. The
        // braces end it before the main-thread calls that follow.
        TestHost::AudioThreadScope audio (host);
        OutputEvents out;
        // The temporary event list lives until the end of this full statement, so the pointer from
        // list() stays valid for the whole call.
        instance.params->flush (instance.plugin, InputEvents().value (0, ids::noise, -41.0).list(), out.list());
    }
    EXPECT_EQ (host.callbacksRequested, 1);
    EXPECT_EQ (instance.value (ids::noise), -41.0);

    host.runMainThread (*instance.plugin);
    const auto state = instance.save (4096);
    const std::string xml (state.begin() + 8, state.end() - 1);
    EXPECT_NE (xml.find ("id=\"noise\" value=\"-41.0\""), std::string::npos) << xml;
    EXPECT_EQ (host.wrongThreadHostCalls, 0);
}

TEST_F (ClapParameters, ReportsTheVst3LatencyFromActivateOnAtEveryRate)
{
    // The latency is about 12 ms at each rate: 531 / 44100, 578 / 48000 and 1154 / 96000.
    const std::pair<double, uint32_t> cases[] = { { 44100.0, 531 }, { 48000.0, 578 }, { 96000.0, 1154 } };

    for (const auto& [rate, expected] : cases)
    {
        ClapInstance instance (*library, host);
        ASSERT_TRUE (instance.isValid());
        // The host is shared by all rounds, so the count starts afresh; the one change expected
        // below then belongs to this activation.
        host.latencyChanges = 0;
        ASSERT_TRUE (instance.activate (rate, 512));
        EXPECT_EQ (instance.latency->get (instance.plugin), expected) << rate;
        EXPECT_EQ (host.latencyChanges, 1) << rate;
    }
}

// Runs a quarter of a second of tone through each pairing of rate and block size. The flags
// collect failures over all the blocks and are checked once at the end, so a fault gives one
// message and not thousands.
TEST_F (ClapProcess, WritesEveryOutputSampleOfAnyBlockSizeAndNothingElse)
{
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto blockSize : { 1u, 17u, 512u, 4096u })
        {
            ClapInstance instance (*library, host);
            ASSERT_TRUE (instance.activate (rate, blockSize));

            // The loop runs whole blocks until it reaches this total, so it may overshoot: at
            // 44100 Hz the total is 11025, and blocks of 4096 end at 12288 after three rounds.
            const auto total = (uint64_t) (rate / 4);
            uint64_t done = 0;
            double lastRms = 0.0;
            bool finite = true, inputsUntouched = true, guardsIntact = true;

            while (done < total)
            {
                StereoBlock input (blockSize), output (blockSize);
                fillTone (input, rate, done);
                // One copy serves both channels, because fillTone writes the same tone to each.
                const auto expectedInput = input.left;
                ASSERT_EQ (instance.process (input.pointers, output.pointers, 2, blockSize), CLAP_PROCESS_CONTINUE);

                inputsUntouched = inputsUntouched && input.left == expectedInput && input.right == expectedInput;
                guardsIntact = guardsIntact && output.guardsIntact();
                for (uint32_t i = 0; i < blockSize; ++i)
                    finite = finite && std::isfinite (output.left[i]) && std::isfinite (output.right[i]);
                lastRms = rmsOf (output.left.data(), blockSize);
                done += blockSize;
            }

            EXPECT_TRUE (finite) << rate << " Hz, " << blockSize;
            EXPECT_TRUE (inputsUntouched) << rate << " Hz, " << blockSize;
            EXPECT_TRUE (guardsIntact) << rate << " Hz, " << blockSize;
            // A period of 440 Hz is about 109 samples at 48000 Hz. An RMS over 1 or 17 samples
            // depends on where in the wave they fall and may be near zero, so only blocks that
            // span whole periods are judged.
            if (blockSize >= 512)
            {
                EXPECT_GT (lastRms, 0.05) << rate << " Hz, " << blockSize;
            }
        }
}

TEST_F (ClapProcess, ProcessesInPlaceWhenTheHostSharesTheBuffer)
{
    ClapInstance instance (*library, host);
    ASSERT_TRUE (instance.activate (48000.0, 512));
    settleForHissChecks (instance);

    double rms = 0.0;
    // 40 blocks are 20480 samples, far past the latency of 578, so the last block, the only one
    // whose RMS counts, holds the delayed tone and not the silence before it.
    for (uint64_t block = 0; block < 40; ++block)
    {
        StereoBlock shared (512);
        fillTone (shared, 48000.0, block * 512);
        // The same pointers as input and output: the plugin must have read a sample before it
        // writes over it.
        ASSERT_EQ (instance.process (shared.pointers, shared.pointers, 2, 512), CLAP_PROCESS_CONTINUE);
        rms = rmsOf (shared.left.data(), 512);
    }
    // The tone at 0.25 peak comes out near its own level: 0.177 RMS.
    EXPECT_NEAR (rms, 0.177, 0.03);
}

// Hosts have no way to ask for mono ports; one that hands over one-channel
// buffers anyway gets that channel processed.
TEST_F (ClapProcess, ProcessesOneChannelWhenTheHostGivesOnlyOne)
{
    ClapInstance instance (*library, host);
    ASSERT_TRUE (instance.activate (44100.0, 256));
    settleForHissChecks (instance);

    double rms = 0.0;
    // 10240 samples in all, against a latency of 531 at this rate; again only the last block's RMS
    // is judged.
    for (uint64_t block = 0; block < 40; ++block)
    {
        StereoBlock input (256), output (256);
        fillTone (input, 44100.0, block * 256);
        ASSERT_EQ (instance.process (input.pointers, output.pointers, 1, 256), CLAP_PROCESS_CONTINUE);
        EXPECT_TRUE (output.guardsIntact());
        EXPECT_EQ (output.right[0], StereoBlock::guardValue) << "the absent second channel was written";
        rms = rmsOf (output.left.data(), 256);
    }
    EXPECT_NEAR (rms, 0.177, 0.03);
}

// The hiss is added last, unfiltered and undelayed, so its level shows from
// which sample on a Noise change applies: nothing above its -80 dB floor
// before the event, loud hiss from the event's sample on.
TEST_F (ClapProcess, AppliesEachParameterEventFromItsOwnSample)
{
    // The first, second, a middle and the last sample of a 512-sample block, where an error of one
    // sample or a change rounded to the block's edge would show.
    const uint32_t offsets[] = { 0, 1, 200, 511 };

    for (const auto offset : offsets)
    {
        // A new instance for each offset, since the event leaves Noise at 0 dB and the next round
        // needs it at its floor again.
        ClapInstance instance (*library, host);
        ASSERT_TRUE (instance.activate (48000.0, 512));
        settleForHissChecks (instance);

        StereoBlock silence (512), output (512);
        std::fill_n (silence.left.begin(), 512, 0.0f);
        std::fill_n (silence.right.begin(), 512, 0.0f);
        // 2048 samples of silence, more than the latency, so the measured block starts from a
        // settled state.
        for (int warmUp = 0; warmUp < 4; ++warmUp)
            instance.process (silence.pointers, output.pointers, 2, 512);

        ASSERT_EQ (instance.process (silence.pointers, output.pointers, 2, 512, InputEvents().value (offset, ids::noise, 0.0)),
                   CLAP_PROCESS_CONTINUE);
        // Copied before the next call writes over the output. The second block is needed for the
        // late offsets: at 511, the samples examined run from 511 to 766.
        std::vector<float> heard (output.left.begin(), output.left.begin() + 512);
        instance.process (silence.pointers, output.pointers, 2, 512);
        heard.insert (heard.end(), output.left.begin(), output.left.begin() + 512);

        // -80 dB is a factor of 0.0001, so 0.003 leaves room above the floor and yet lies well
        // below loud hiss.
        for (uint32_t i = 0; i < offset; ++i)
            ASSERT_LT (std::abs (heard[i]), 0.003f) << "sample " << i << " before the event at " << offset;
        // Single noise samples may happen to be close to zero, so the loudest of the first four
        // decides.
        const auto loudest = std::max ({ std::abs (heard[offset]), std::abs (heard[offset + 1]), std::abs (heard[offset + 2]),
                                         std::abs (heard[offset + 3]) });
        EXPECT_GT (loudest, 0.003f) << "at the event at " << offset;
        EXPECT_GT (rmsOf (heard.data() + offset, 256), 0.02) << "after the event at " << offset;
        EXPECT_EQ (instance.value (ids::noise), 0.0);
    }
}

TEST_F (ClapProcess, GivesFiniteOutputWhateverNonFiniteInputArrives)
{
    ClapInstance instance (*library, host);
    ASSERT_TRUE (instance.activate (48000.0, 256));

    bool finite = true;
    double lastRms = 0.0;
    for (uint64_t block = 0; block < 12; ++block)
    {
        StereoBlock input (256), output (256);
        fillTone (input, 48000.0, block * 256);
        // The bad values arrive once, in the third block, with nine ordinary blocks after it. A
        // filter or delay line that kept one of them would go on giving non-finite output.
        if (block == 2)
        {
            input.left[10] = std::nanf ("");
            input.right[11] = INFINITY;
            input.left[12] = -INFINITY;
        }
        instance.process (input.pointers, output.pointers, 2, 256);
        for (uint32_t i = 0; i < 256; ++i)
            finite = finite && std::isfinite (output.left[i]) && std::isfinite (output.right[i]);
        // Taken from the right channel, which received the infinity: it must carry sound again at
        // the end, not merely finite silence.
        lastRms = rmsOf (output.right.data(), 256);
    }

    EXPECT_TRUE (finite);
    EXPECT_GT (lastRms, 0.05);
}

// A host resets on a seek, a loop or a stop; the tape still in the lines
// must not play at the new position. Silence after a reset is hiss only, as
// from a new instance.
TEST_F (ClapProcess, ResetLeavesNothingOfTheAudioBeforeIt)
{
    // Returns the RMS of one silent block, from a new instance or from one that has played and
    // been reset. It uses EXPECT because the ASSERT macros return without a value and do not
    // compile in a lambda that returns one.
    const auto firstSilentBlock = [this] (bool playFirst)
    {
        ClapInstance instance (*library, host);
        EXPECT_TRUE (instance.activate (48000.0, 512));
        StereoBlock input (512), output (512);
        if (playFirst)
        {
            for (uint64_t block = 0; block < 20; ++block)
            {
                fillTone (input, 48000.0, block * 512);
                instance.process (input.pointers, output.pointers, 2, 512);
            }
            // CLAP calls reset on the audio thread, so the host must take this thread for it.
            TestHost::AudioThreadScope audio (host);
            instance.plugin->reset (instance.plugin);
        }
        StereoBlock silence (512);
        std::fill_n (silence.left.begin(), 512, 0.0f);
        std::fill_n (silence.right.begin(), 512, 0.0f);
        // At 48000 Hz the delay is 578 samples, longer than this block, so a tone left in the
        // lines would come out right here.
        instance.process (silence.pointers, output.pointers, 2, 512);
        return rmsOf (output.left.data(), 512);
    };

    const auto hiss = firstSilentBlock (false);
    // With no hiss at all the limit below would be zero and the comparison would say nothing.
    ASSERT_GT (hiss, 0.0);
    // Hiss is random and differs from block to block, so twice the reference level is allowed; a
    // leftover tone would have to stay below that too.
    EXPECT_LT (firstSilentBlock (true), 2.0 * hiss);
}

TEST_F (ClapProcess, AllocatesNothingOnTheAudioThread)
{
#ifdef _WIN32
    GTEST_SKIP() << "a Windows DLL calls the C runtime itself, past this program's counter; the Linux build checks it";
#endif
    ClapInstance instance (*library, host);
    ASSERT_TRUE (instance.activate (48000.0, 512));

    StereoBlock input (512), output (512);
    fillTone (input, 48000.0, 0);
    // Events, buffers and the process structure are built before counting begins, so the counted
    // section holds the plugin's calls and not the test's own preparations.
    InputEvents events;
    // CLAP wants events sorted by sample. These fall on the block's first and last samples and
    // between, so the block has to be split at several places.
    events.value (0, ids::saturation, 6.0).value (100, ids::wow, 30.0).value (300, ids::noise, -50.0).value (511, ids::lowPass, 9000.0);
    OutputEvents out;
    clap_audio_buffer_t inputBuffer { input.pointers, nullptr, 2, 0, 0 };
    clap_audio_buffer_t outputBuffer { output.pointers, nullptr, 2, 0, 0 };
    clap_process_t block { 0, 512, nullptr, &inputBuffer, &outputBuffer, 1, 1, events.list(), out.list() };

    long allocations = 0;
    {
        TestHost::AudioThreadScope audio (host);
        const ScopedAllocationCounter counter;
        // No processing comes before the count, so an allocation made only on the first call fails
        // the test as well.
        for (int i = 0; i < 50; ++i)
        {
            instance.plugin->process (instance.plugin, &block);
            instance.params->flush (instance.plugin, events.list(), out.list());
        }
        instance.plugin->reset (instance.plugin);
        // Read while the counter is still alive and before any check, whose own work might
        // allocate.
        allocations = counter.allocations();
    }

    EXPECT_EQ (allocations, 0);
    // Shows that the events were applied, so the zero count does not come from a plugin that
    // skipped the work.
    EXPECT_EQ (instance.value (ids::lowPass), 9000.0);
}

// Hosts may read and write a state in pieces of any size. The bytes must not depend on the size,
// and a state loaded by a second instance must save as the same bytes again.
TEST_F (ClapState, SavesAndLoadsTheProjectStateThroughOneBytePerCall)
{
    ClapInstance first (*library, host);
    ASSERT_TRUE (first.isValid());
    first.flush (InputEvents()
                     .value (0, ids::saturation, -7.25)
                     .value (0, ids::lowPass, 9876.0)
                     .value (0, ids::noise, -55.5)
                     .value (0, ids::wow, 61.0)
                     .value (0, ids::flutter, 13.37));

    const auto state = first.save (1);
    // 8 bytes of header and the closing zero make 9, so anything longer has some XML in it.
    ASSERT_GT (state.size(), 9u);
    EXPECT_EQ (state, first.save (100000));
    const uint8_t magic[] = { 0x56, 0x43, 0x32, 0x21 };
    EXPECT_TRUE (std::equal (magic, magic + 4, state.begin()));
    // Bytes 4 to 7 hold the XML's length, lowest byte first, without the header and the closing
    // zero: a state of 300 bytes stores 291.
    EXPECT_EQ (state[4] | state[5] << 8 | state[6] << 16 | state[7] << 24, (int) state.size() - 9);
    EXPECT_EQ (state.back(), 0);

    ClapInstance second (*library, host);
    ASSERT_TRUE (second.isValid());
    // Both instances share this host, so earlier requests are dropped and the single rescan
    // expected below comes from the load.
    host.rescans.clear();
    ASSERT_TRUE (second.load (state, 1));
    EXPECT_EQ (second.value (ids::saturation), -7.25);
    EXPECT_EQ (second.value (ids::lowPass), 9876.0);
    EXPECT_EQ (second.value (ids::noise), -55.5);
    EXPECT_EQ (second.value (ids::wow), 61.0);
    EXPECT_NEAR (second.value (ids::flutter), 13.37, 1.0e-5);
    EXPECT_EQ (host.rescans, std::vector<uint32_t> { CLAP_PARAM_RESCAN_VALUES });
    EXPECT_EQ (second.save (7), state);
}

// A refused state must change nothing, and a damaged one that is accepted must still leave each
// parameter within its range.
TEST_F (ClapState, RefusesEmptyTruncatedAndRandomStatesWithoutLeavingTheRanges)
{
    ClapInstance source (*library, host);
    source.flush (InputEvents().value (0, ids::saturation, 12.0));
    const auto good = source.save (4096);

    ClapInstance instance (*library, host);
    ASSERT_TRUE (instance.isValid());
    // Wow at 33 and Saturation at its default are the witnesses: had a cut-off state been applied
    // in part, Saturation could read 12 or Wow its own default of 2.
    instance.flush (InputEvents().value (0, ids::wow, 33.0));

    EXPECT_FALSE (instance.load ({}, 1));
    EXPECT_FALSE (instance.load (std::vector<uint8_t> (good.begin(), good.begin() + (long) good.size() / 2), 3));
    // Six bytes end in the middle of the length field, so not even the header is complete.
    EXPECT_FALSE (instance.load (std::vector<uint8_t> (good.begin(), good.begin() + 6), 1));
    EXPECT_EQ (instance.value (ids::wow), 33.0);
    EXPECT_EQ (instance.value (ids::saturation), 0.0);

    // A fixed seed gives the same damage on each run, so the attempt number in a failure message
    // can be reproduced.
    std::mt19937 random (2024);
    for (int attempt = 0; attempt < 300; ++attempt)
    {
        auto bytes = good;
        // Damage a few bytes, or replace the whole state by noise.
        if (attempt % 3 == 0)
            for (auto& byte : bytes)
                byte = (uint8_t) random();
        else
            for (int hit = 0; hit < 1 + attempt % 5; ++hit)
                bytes[random() % bytes.size()] = (uint8_t) random();
        // The result is ignored on purpose: damage to a single digit may leave a state that loads
        // properly. Pieces of 1 to 7 bytes vary along with the damage.
        instance.load (bytes, (size_t) (1 + attempt % 7));

        for (const auto& expected : expectedParameters)
        {
            const auto value = instance.value (expected.id);
            // A value that is not a number fails here too, because comparisons with it are false.
            ASSERT_GE (value, expected.minimum) << expected.name << " after attempt " << attempt;
            ASSERT_LE (value, expected.maximum) << expected.name << " after attempt " << attempt;
        }
    }

    // A stream that fails half-way is refused.
    clap_istream_t failing { nullptr, [] (const clap_istream_t*, void*, uint64_t) -> int64_t
                             { return -1; } };
    EXPECT_FALSE (instance.state->load (instance.plugin, &failing));
    // A stream that accepts no bytes: save must give up and not keep trying for ever.
    clap_ostream_t full { nullptr, [] (const clap_ostream_t*, const void*, uint64_t) -> int64_t
                          { return 0; } };
    EXPECT_FALSE (instance.state->save (instance.plugin, &full));

    // After all the refused and damaged states, the same instance must still take a good one.
    EXPECT_TRUE (instance.load (good, 5));
    EXPECT_EQ (instance.value (ids::saturation), 12.0);
}

// Walks one instance through its whole life and tries the calls that do not belong at each stage.
// The order of the steps is the test: each refusal must leave the plugin fit for the next proper
// call.
TEST_F (ClapLifecycle, RefusesCallsOutOfTheirStateOrThread)
{
    ClapInstance instance (*library, host);
    ASSERT_TRUE (instance.isValid());
    const auto* plugin = instance.plugin;

    EXPECT_FALSE (plugin->init (plugin));
    StereoBlock input (64), output (64);
    EXPECT_EQ (instance.process (input.pointers, output.pointers, 2, 64), CLAP_PROCESS_ERROR);

    {
        // Main-thread functions called from the audio thread.
        TestHost::AudioThreadScope audio (host);
        // The same arguments are accepted further down on the main thread, so only the thread can
        // be the reason for this refusal.
        EXPECT_FALSE (plugin->activate (plugin, 48000.0, 1, 512));
        EXPECT_EQ (instance.params->count (plugin), 0u);
        EXPECT_TRUE (instance.save (64).empty());
    }

    // A sample rate of zero is refused and must leave the plugin inactive, or the proper
    // activation after it would fail as a second one.
    EXPECT_FALSE (plugin->activate (plugin, 0.0, 1, 512));
    ASSERT_TRUE (plugin->activate (plugin, 48000.0, 1, 512));
    EXPECT_FALSE (plugin->activate (plugin, 48000.0, 1, 512));
    // Processing needs start_processing, on the audio thread.
    EXPECT_EQ (instance.process (input.pointers, output.pointers, 2, 64), CLAP_PROCESS_ERROR);
    EXPECT_FALSE (plugin->start_processing (plugin));
    {
        TestHost::AudioThreadScope audio (host);
        EXPECT_TRUE (plugin->start_processing (plugin));
    }
    EXPECT_EQ (instance.process (input.pointers, output.pointers, 2, 64), CLAP_PROCESS_CONTINUE);
    {
        // Stopping belongs to the audio thread and comes before deactivate, which belongs to the
        // main thread.
        TestHost::AudioThreadScope audio (host);
        plugin->stop_processing (plugin);
    }
    plugin->deactivate (plugin);
    EXPECT_EQ (host.wrongThreadHostCalls, 0);
}

// Both instances live at once in one library and one host, so a parameter kept in a global or
// static variable would show the first instance's 20 in the second.
TEST_F (ClapLifecycle, InstancesShareNoParametersOrState)
{
    ClapInstance first (*library, host), second (*library, host);
    ASSERT_TRUE (first.isValid() && second.isValid());

    first.flush (InputEvents().value (0, ids::saturation, 20.0));
    EXPECT_EQ (first.value (ids::saturation), 20.0);
    EXPECT_EQ (second.value (ids::saturation), 0.0);
    EXPECT_NE (first.save (4096), second.save (4096));
}
