// Loads the built Marrowtone.lv2 through lilv, as jalv, Ardour and Carla do,
// and checks what LV2 hosts rely on: the description (ports, ranges,
// defaults, no required feature, the factory presets), renders driven by the
// control ports against the processor itself, any block length, hosts that
// offer no features or an 8-byte block length, mono hosts, the state round
// trip, sessions of the earlier JUCE-made bundle, and damaged state values.
#include "AllocationCounter.h"
#include "Lv2TestHost.h"
#include "ProcessorHarness.h"
#include "SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

using namespace lv2_test;

namespace
{
// Sample rate for the signal and for both sides of the comparisons. The latency test also opens an
// instance at 44100 Hz, but its input still comes from a signal made at this rate.
constexpr double rate = 48000.0;
// The order here is the order of the values in Settings: setControls and Reference::set pair the
// two by index, and the preset and state tests read them the same way. Reordering one without the
// other would send values to the wrong parameter.
const char* const symbols[] = { "saturation", "lowPass", "noise", "wow", "flutter" };
// Key under which the plug-in stores the name of the current preset; storedProperties returns it
// as text.
const std::string presetNameKey = "https://quillfen.audio/plugins/marrowtone:PresetName";

using Settings = std::array<float, 5>;

// Noise at its floor, so that two instances' hiss cannot tell them apart.
constexpr Settings driven { 9.0f, 9000.0f, -80.0f, 40.0f, 25.0f };

// Copies the first samples of a two-channel signal into vectors that can be rendered in place. The
// copy works on raw pointers, so the request must fit in the generated signal; the longest one
// here is 24000 samples, half a second.
std::vector<std::vector<float>> testSignal (int samples)
{
    const auto signal = makeTwoToneSignal (rate);
    std::vector<std::vector<float>> audio (2);
    for (int c = 0; c < 2; ++c)
        audio[(size_t) c].assign (signal.getReadPointer (c), signal.getReadPointer (c) + samples);
    return audio;
}

// The processor itself, given the settings and the same blocks.
struct Reference
{
    // The length given here is the one the processor is prepared for. It is separate from the
    // length passed to render, so a test can announce 256 samples and then send 1024 at a time.
    explicit Reference (int blockLength)
    {
        processor.prepareToPlay (rate, blockLength);
    }

    // Relies on the processor's parameter IDs being the same strings as the LV2 port symbols.
    void set (const Settings& settings)
    {
        for (size_t i = 0; i < settings.size(); ++i)
            setParameter (processor, symbols[i], settings[i]);
    }

    // Renders in place and keeps the processor's state from call to call, so two calls in a row
    // continue one stream. The last block is whatever remains: 9000 samples in blocks of 4097 go
    // through as 4097, 4097 and 806.
    void render (std::vector<std::vector<float>>& audio, int blockLength, int channels = 2)
    {
        const auto length = (int) audio[0].size();
        for (int start = 0; start < length; start += blockLength)
        {
            // Both pointers are formed even for one channel, so audio must hold two vectors. The
            // buffer wraps these pointers without copying, which is how the output lands in audio;
            // with channels at 1 the second vector stays as it was.
            float* pointers[] = { audio[0].data() + start, audio[1].data() + start };
            juce::AudioBuffer<float> block (pointers, channels, std::min (blockLength, length - start));
            process (processor, block);
        }
    }

    TapeAudioProcessor processor;
};

// Writes the port values alone; the plug-in sees them at the next render.
void setControls (Instance& instance, const Settings& settings)
{
    for (size_t i = 0; i < settings.size(); ++i)
        instance.setControl (symbols[i], settings[i]);
}

// Peak difference, sample by sample, over the length of a; b must be at least as long. As there is
// no alignment step, both renders must start from the same state and input to compare closely.
float largestDifference (const std::vector<std::vector<float>>& a, const std::vector<std::vector<float>>& b, size_t channels = 2)
{
    float worst = 0.0f;
    for (size_t c = 0; c < channels; ++c)
        for (size_t i = 0; i < a[c].size(); ++i)
            worst = std::max (worst, std::abs (a[c][i] - b[c][i]));
    return worst;
}

// Peak over all channels. Tests pair it with largestDifference because two silent renders would
// also agree perfectly.
float loudest (const std::vector<std::vector<float>>& audio)
{
    float peak = 0.0f;
    for (const auto& channel : audio)
        for (auto sample : channel)
            peak = std::max (peak, std::abs (sample));
    return peak;
}

// What the instance would store now, key URI to text, through its own
// state interface.
std::map<std::string, std::string> storedProperties (Instance& instance, UridMap& urids)
{
    // The callback given to save is a plain C function pointer, so its lambda cannot capture
    // anything. The map and the URID table travel through the handle argument instead.
    struct Collected
    {
        UridMap& urids;
        std::map<std::string, std::string> values;
    } collected { urids, {} };

    // An instance without a state interface gives an empty map, so a test that looks up a key
    // fails on its comparison and not on a null pointer.
    const auto* state = instance.stateInterface();
    if (state == nullptr)
        return {};

    state->save (
        instance.handle(),
        [] (LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t, uint32_t)
        {
            auto& into = *static_cast<Collected*> (handle);
            // The stored size may include the terminating zero. strnlen stops at that zero or at
            // size, whichever comes first, so the text compares equal to a literal and nothing
            // past the value is read. Type and flags are ignored.
            into.values[into.urids.unmap (key)] = std::string (static_cast<const char*> (value), strnlen (static_cast<const char*> (value), size));
            return LV2_STATE_SUCCESS;
        },
        &collected, 0, nullptr);
    return collected.values;
}

// Reads the whole file from the fixture directory that the build passes in as a macro. A file that
// cannot be opened gives empty text.
std::string readFixture (const char* name)
{
    std::ifstream file (std::string (MARROWTONE_LV2_FIXTURES) + "/" + name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The session the earlier bundle saved: "Left In The Sun" picked, then the
// five knobs turned to these values.
constexpr Settings oldSessionValues { -7.25f, 9876.0f, -55.5f, 61.0f, 13.37f };
const std::string oldSessionPreset = "Left In The Sun";
} // namespace

// Ports 0 to 3 carry audio, 4 to 8 are the controls in the order of symbols, and 9 reports the
// latency, which makes the ten ports counted below. Hosts may store automation and connections by
// symbol or index, so both are pinned.
TEST (Lv2Description, DescribesTheFiveParametersAsControlPortsWithTheirRangesAndDefaults)
{
    World world;
    ASSERT_NE (world.plugin, nullptr);

    struct Expected
    {
        uint32_t index;
        const char* symbol;
        const char* name;
        float minimum, maximum, defaultValue;
        bool integer;
    };
    const Expected expected[] = {
        { 4, "saturation", "Saturation", -24.0f, 24.0f, 0.0f, false },
        { 5, "lowPass", "Low Pass", 8000.0f, 22000.0f, 18000.0f, true },
        { 6, "noise", "Noise", -80.0f, 0.0f, -20.0f, false },
        { 7, "wow", "Wow", 0.0f, 100.0f, 2.0f, false },
        { 8, "flutter", "Flutter", 0.0f, 100.0f, 2.0f, false },
    };

    // Stops the test on a wrong count, since the lookups by index below would otherwise get null
    // ports.
    ASSERT_EQ (lilv_plugin_get_num_ports (world.plugin), 10u);
    auto* controlClass = world.uri (LILV_URI_CONTROL_PORT);
    auto* inputClass = world.uri (LILV_URI_INPUT_PORT);
    auto* integer = world.uri ("http://lv2plug.in/ns/lv2core#integer");
    auto* units = world.uri ("http://lv2plug.in/ns/extensions/units#unit");
    for (const auto& port : expected)
    {
        const auto* lilvPort = lilv_plugin_get_port_by_index (world.plugin, port.index);
        // The symbol belongs to the port and must not be freed, while the name fetched next is a
        // new node that the caller frees once its string has been compared.
        EXPECT_STREQ (lilv_node_as_string (lilv_port_get_symbol (world.plugin, lilvPort)), port.symbol);
        auto* name = lilv_port_get_name (world.plugin, lilvPort);
        EXPECT_STREQ (lilv_node_as_string (name), port.name);
        lilv_node_free (name);
        EXPECT_TRUE (lilv_port_is_a (world.plugin, lilvPort, controlClass) && lilv_port_is_a (world.plugin, lilvPort, inputClass)) << port.symbol;
        LilvNode *defaultValue = nullptr, *minimum = nullptr, *maximum = nullptr;
        lilv_port_get_range (world.plugin, lilvPort, &defaultValue, &minimum, &maximum);
        // Exact comparison works because the ranges and defaults in the table are whole numbers,
        // which a float holds exactly. The presets have fractions and are compared with a
        // tolerance instead.
        EXPECT_EQ (lilv_node_as_float (minimum), port.minimum) << port.symbol;
        EXPECT_EQ (lilv_node_as_float (maximum), port.maximum) << port.symbol;
        EXPECT_EQ (lilv_node_as_float (defaultValue), port.defaultValue) << port.symbol;
        lilv_node_free (defaultValue);
        lilv_node_free (minimum);
        lilv_node_free (maximum);
        // Checked in both directions: Low Pass must be marked as an integer port, and the other
        // four must not be.
        EXPECT_EQ (lilv_port_has_property (world.plugin, lilvPort, integer), port.integer) << port.symbol;
        auto* unit = lilv_port_get (world.plugin, lilvPort, units);
        // A port without a unit yields null here, and freeing null does nothing, so the call below
        // needs no condition.
        EXPECT_EQ (unit, nullptr) << port.symbol << " shows a unit; the values are plain numbers";
        lilv_node_free (unit);
    }

    // The audio ports keep the earlier bundle's symbols, so sessions reconnect.
    const char* audioSymbols[] = { "audio_in_1", "audio_in_2", "audio_out_1", "audio_out_2" };
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_STREQ (lilv_node_as_string (lilv_port_get_symbol (world.plugin, lilv_plugin_get_port_by_index (world.plugin, i))), audioSymbols[i]);

    EXPECT_TRUE (lilv_plugin_has_latency (world.plugin));
    EXPECT_EQ (lilv_plugin_get_latency_port_index (world.plugin), 9u);
    lilv_node_free (controlClass);
    lilv_node_free (inputClass);
    lilv_node_free (integer);
    lilv_node_free (units);
}

// Pins the identity that hosts show and the version they compare when several bundles share one
// URI. The values are compared as whole vectors, so a second value for the same property fails as
// well.
TEST (Lv2Description, NeedsNoFeatureAndNamesMarrowtoneByQuillfenVersion141)
{
    World world;
    ASSERT_NE (world.plugin, nullptr);

    auto* required = lilv_plugin_get_required_features (world.plugin);
    EXPECT_EQ (lilv_nodes_size (required), 0u);
    lilv_nodes_free (required);

    auto* name = lilv_plugin_get_name (world.plugin);
    EXPECT_STREQ (lilv_node_as_string (name), "Marrowtone");
    lilv_node_free (name);
    auto* author = lilv_plugin_get_author_name (world.plugin);
    EXPECT_STREQ (lilv_node_as_string (author), "Quillfen");
    lilv_node_free (author);
    EXPECT_EQ (world.pluginValues ("http://lv2plug.in/ns/lv2core#minorVersion"), std::vector<std::string> { "4" });
    EXPECT_EQ (world.pluginValues ("http://lv2plug.in/ns/lv2core#microVersion"), std::vector<std::string> { "1" });
    EXPECT_EQ (world.pluginValues ("http://moddevices.com/ns/mod#brand"), std::vector<std::string> { "Quillfen" });
    EXPECT_EQ (world.pluginValues ("http://moddevices.com/ns/mod#label"), std::vector<std::string> { "Marrowtone" });
    EXPECT_STREQ (lilv_node_as_string (lilv_plugin_class_get_uri (lilv_plugin_get_class (world.plugin))),
                  "http://lv2plug.in/ns/lv2core#DistortionPlugin");

    // hardRTCapable belongs among the optional features: as a required one it would break the
    // check for zero required features above. The promise it makes is exercised in part by the
    // allocation count in the latency test.
    auto* optional = lilv_plugin_get_optional_features (world.plugin);
    auto* hardRt = world.uri ("http://lv2plug.in/ns/lv2core#hardRTCapable");
    EXPECT_TRUE (lilv_nodes_contains (optional, hardRt));
    lilv_node_free (hardRt);
    lilv_nodes_free (optional);
}

// Names and number of values are checked for all fifteen presets, the values themselves for three.
TEST (Lv2Description, ListsTheFifteenFactoryPresetsByNameWithTheirPortValues)
{
    World world;
    ASSERT_NE (world.plugin, nullptr);
    const auto presets = world.presets();

    // The names are listed in byte order, where capitals come before small letters: "ELQ" precedes
    // "Earthquake Take" because 'L' sorts before 'a'. A new preset has to be inserted at its place
    // in that order.
    const std::vector<std::string> names { "Bass Movement", "Default", "ELQ", "Earthquake Take", "Exterminate!",
                                           "Gentle RingMod", "Grandma's Piano", "HiFi", "Honey, I Melted The Kids",
                                           "Just Noise", "Left In The Sun", "LoFi", "Saturation is King",
                                           "Softly Softly", "Warm Vibrato" };
    std::vector<std::string> listed;
    for (const auto& [name, values] : presets)
    {
        // A preset that left out a port would let the previous setting of that port leak into the
        // sound, hence the demand for five values.
        listed.push_back (name);
        EXPECT_EQ (values.size(), 5u) << name;
    }
    EXPECT_EQ (listed, names);

    const std::map<std::string, Settings> someValues {
        { "Default", { 0.0f, 18000.0f, -20.0f, 2.0f, 2.0f } },
        { "Saturation is King", { 9.54f, 22000.0f, -80.0f, 0.0f, 0.0f } },
        { "Honey, I Melted The Kids", { 2.54f, 15142.0f, -30.11f, 68.18f, 22.2f } },
    };
    // The tolerance covers fractions such as 9.54, which pass through text and have no exact float
    // form.
    for (const auto& [name, values] : someValues)
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR (presets.at (name).at (symbols[i]), values[i], 1.0e-4f) << name << " " << symbols[i];
}

// One instance renders two stretches with different settings and one Reference does the same.
// Neither is reset in between, so filter and delay contents carry over the change on both sides.
TEST (Lv2Run, RendersWhatTheProcessorRendersWithThePortsSettingsAndTakesAChangeInTheNextBlock)
{
    World world;
    Instance instance (world, rate, { false, true, 512 });
    ASSERT_TRUE (instance.valid());
    Reference reference (512);

    auto hosted = testSignal (24000);
    auto expected = hosted;

    // A changed port applies from the next run on, as a parameter change
    // from the next block does in the processor.
    auto firstHalf = hosted, secondHalf = hosted;
    // 12288 is 24 blocks of 512, so the change of settings falls on a block boundary. The
    // remaining 11712 samples make 22 full blocks and one of 448.
    for (auto* audio : { &firstHalf, &secondHalf })
        for (auto& channel : *audio)
            channel.resize (12288);
    // The tail of 11712 samples fits in the 12288 that secondHalf has at this point; the surplus
    // is cut off afterwards.
    for (size_t c = 0; c < 2; ++c)
        std::copy (hosted[c].begin() + 12288, hosted[c].end(), secondHalf[c].begin());
    for (auto& channel : secondHalf)
        channel.resize (24000 - 12288);

    setControls (instance, driven);
    instance.render (firstHalf, 512);
    auto changed = driven;
    changed[0] = -6.0f;
    changed[1] = 15000.0f;
    setControls (instance, changed);
    instance.render (secondHalf, 512);

    // The halves already hold rendered audio here, so these copies serve for their lengths alone.
    // The loop overwrites them with the unprocessed input kept in expected.
    auto expectedFirst = firstHalf, expectedSecond = secondHalf;
    for (size_t c = 0; c < 2; ++c)
    {
        std::copy_n (expected[c].begin(), 12288, expectedFirst[c].begin());
        std::copy (expected[c].begin() + 12288, expected[c].end(), expectedSecond[c].begin());
    }
    reference.set (driven);
    reference.render (expectedFirst, 512);
    reference.set (changed);
    reference.render (expectedSecond, 512);

    EXPECT_LT (largestDifference (firstHalf, expectedFirst), hissDifference);
    EXPECT_LT (largestDifference (secondHalf, expectedSecond), hissDifference);
    EXPECT_GT (loudest (secondHalf), 0.1f);
}

// The reference is prepared with the announced length and fed the actual one, exactly as the
// instance is. With 256 announced and 3000 sent, a block is longer than eleven announced lengths,
// and the plug-in has to cope without dropping or repeating samples.
TEST (Lv2Run, RendersAnyBlockLengthTheHostSends)
{
    struct Case
    {
        int64_t announced;
        uint32_t blockLength;
    };
    // One sample at a time; one more than the announced length; far beyond it.
    const Case cases[] = { { 512, 1 }, { 4096, 4097 }, { 256, 3000 } };

    World world;
    for (const auto& c : cases)
    {
        Instance instance (world, rate, { false, true, c.announced });
        ASSERT_TRUE (instance.valid());
        setControls (instance, driven);
        auto hosted = testSignal (9000);
        auto expected = hosted;
        instance.render (hosted, c.blockLength);

        Reference reference ((int) c.announced);
        reference.set (driven);
        reference.render (expected, (int) c.blockLength);
        EXPECT_LT (largestDifference (hosted, expected), hissDifference) << c.blockLength;
        EXPECT_GT (loudest (hosted), 0.1f) << c.blockLength;
    }
}

TEST (Lv2Run, RunsForHostsThatOfferNoFeaturesOrAnEightByteBlockLength)
{
    struct Case
    {
        const char* host;
        // Judging by the cases below: the first field withholds all features, the second offers
        // the URID map, the third is the announced length if there is one, then come its size in
        // bytes and whether it is typed as atom:Long.
        Features features;
        int prepared;  // what the plug-in must have made of it
    };
    // Blocks of 1024 against an announced 256 show the length read: the
    // processor then renders them in pieces of 256, each with its own cutoff.
    const Case cases[] = {
        { "no features at all (lv2file)", { true, false, std::nullopt }, 4096 },
        { "an 8-byte atom:Int maxBlockLength (Audacity)", { false, true, 256, 8, false }, 256 },
        { "an atom:Long maxBlockLength", { false, true, 256, 8, true }, 256 },
        { "a 4-byte atom:Int maxBlockLength", { false, true, 256, 4, false }, 256 },
        { "no URID map", { false, false, std::nullopt }, 4096 },
    };

    World world;
    // Where no length can be read the plug-in is expected to prepare for 4096, so a block of 1024
    // is rendered whole. Where 256 is read, the same block becomes four pieces. With Low Pass at
    // 9000 and wow and flutter on, preparing for the wrong length shows up as a difference.
    for (const auto& c : cases)
    {
        Instance instance (world, rate, c.features);
        ASSERT_TRUE (instance.valid()) << c.host;
        setControls (instance, driven);
        auto hosted = testSignal (4096);
        auto expected = hosted;
        instance.render (hosted, 1024);

        Reference reference (c.prepared);
        reference.set (driven);
        reference.render (expected, 1024);
        EXPECT_LT (largestDifference (hosted, expected), hissDifference) << c.host;
        // The latency must not depend on the features offered or on the prepared length.
        EXPECT_EQ (instance.latency(), 578.0f) << c.host;
    }
}

// The reference runs with one channel and the comparison covers the first channel alone, as
// nothing is expected to be written to the second.
TEST (Lv2Run, ProcessesTheFirstChannelAloneWhenTheSecondPairIsNotConnected)
{
    World world;
    Instance instance (world, rate, { false, true, 512 });
    ASSERT_TRUE (instance.valid());
    instance.connectMono();
    setControls (instance, driven);
    auto hosted = testSignal (8192);
    auto expected = hosted;
    instance.render (hosted, 512);

    Reference reference (512);
    reference.set (driven);
    reference.render (expected, 512, 1);
    EXPECT_LT (largestDifference (hosted, expected, 1), hissDifference);
    EXPECT_GT (loudest (hosted), 0.1f);
}

TEST (Lv2Run, ClampsAndSnapsPortValuesAndIgnoresNaN)
{
    World world;
    Instance instance (world, rate, { false, true, 512 });
    ASSERT_TRUE (instance.valid());
    Reference reference (512);

    // This first render is not compared. It puts the driven values into both processors, so that
    // the NaN sent later has an earlier value to leave in place.
    auto hosted = testSignal (4096), expected = hosted;
    setControls (instance, driven);
    instance.render (hosted, 512);
    reference.set (driven);
    reference.render (expected, 512);

    // Above the range, between two whole hertz, and not a number.
    instance.setControl ("saturation", 100.0f);
    instance.setControl ("lowPass", 9500.4f);
    instance.setControl ("wow", std::nanf (""));
    auto later = testSignal (4096), expectedLater = later;
    instance.render (later, 512);
    // What the three odd values must become: 100 is held at the upper limit of 24, 9500.4 snaps to
    // 9500, and wow stays at the 40 of the first render. Noise and flutter were not touched.
    reference.set ({ 24.0f, 9500.0f, -80.0f, 40.0f, 25.0f });
    reference.render (expectedLater, 512);
    EXPECT_LT (largestDifference (later, expectedLater), hissDifference);
}

TEST (Lv2Run, ReportsItsLatencyAndReadsItsPortsWithoutAllocating)
{
    World world;
    // Both figures are about 12.04 ms: 531 / 44100 and 578 / 48000. A block is rendered before the
    // port is read, because the plug-in writes its output ports while running.
    for (const auto& [hostRate, latency] : { std::pair { 44100.0, 531.0f }, std::pair { 48000.0, 578.0f } })
    {
        Instance instance (world, hostRate, { false, true, 512 });
        ASSERT_TRUE (instance.valid());
        auto audio = testSignal (512);
        instance.render (audio, 512);
        EXPECT_EQ (instance.latency(), latency);
    }

    Instance instance (world, rate, { false, true, 512 });
    auto audio = testSignal (512);
    // A first block outside the count, so that one-time work at the start is not held against the
    // steady state.
    instance.render (audio, 512);
    long allocations = 0;
    for (int block = 0; block < 20; ++block)
    {
        // The ports are set before the counter exists, so allocations made by the test's own
        // lookup are not counted. Four of the five values move in each block, from 0, 9000, 0 and
        // 100 up to 19, 9019, 19 and 81, so the path that applies changes is covered too.
        setControls (instance, { (float) block, 9000.0f + (float) block, -60.0f, (float) block, 100.0f - (float) block });
        ScopedAllocationCounter counter;
        instance.render (audio, 512);
        allocations += counter.allocations();
    }
    EXPECT_EQ (allocations, 0);
}

// Follows a preset from the host into one instance, out through a saved state and into a second
// instance. Ports, stored name and sound are checked separately, since the host restores the ports
// and the plug-in its own properties.
TEST (Lv2State, RoundTripsThePortsAndThePresetNameThroughAHostsState)
{
    World world;
    Instance first (world, rate, { false, true, 512 });
    ASSERT_TRUE (first.valid());

    // A factory preset the host loads: its port values and its name.
    auto* preset = world.presetState ("Saturation is King");
    ASSERT_NE (preset, nullptr);
    first.restoreState (preset);
    lilv_state_free (preset);
    EXPECT_NEAR (first.control ("saturation"), 9.54f, 1.0e-4f);
    EXPECT_EQ (storedProperties (first, world.urids)[presetNameKey], "Saturation is King");

    first.setControl ("noise", -80.0f);
    auto audio = testSignal (512);
    // Runs the plug-in once so that it has read its ports before the state is saved.
    first.render (audio, 512);
    const auto saved = first.saveState();

    Instance second (world, rate, { false, true, 512 });
    ASSERT_TRUE (second.valid());
    second.restoreState (saved);
    const Settings expectedValues { 9.54f, 22000.0f, -80.0f, 0.0f, 0.0f };
    for (size_t i = 0; i < expectedValues.size(); ++i)
        EXPECT_NEAR (second.control (symbols[i]), expectedValues[i], 1.0e-4f) << symbols[i];
    EXPECT_EQ (storedProperties (second, world.urids)[presetNameKey], "Saturation is King");

    auto hosted = testSignal (8192), expected = hosted;
    second.render (hosted, 512);
    Reference reference (512);
    reference.set (expectedValues);
    reference.render (expected, 512);
    EXPECT_LT (largestDifference (hosted, expected), hissDifference);
}

// The saved values arrive in the plug-in's own state and not on the ports. The plug-in must
// therefore keep them although the ports show defaults, and let a port take over once its value
// moves. Three instances in a row check this across two further saves.
TEST (Lv2State, RestoresASessionOfTheEarlierBundleWhoseHostSetsThePortsToDefaults)
{
    World world;
    Instance instance (world, rate, { false, true, 512 });
    ASSERT_TRUE (instance.valid());
    instance.restoreState (readFixture ("old-bundle-session.ttl"));

    // The session names no port of ours: they stay at their defaults.
    EXPECT_EQ (instance.control ("saturation"), 0.0f);
    // The ports read 0 and 18000 while the render below has to match -7.25 and 9876, so applying
    // the ports at the first block would fail the comparison.
    EXPECT_EQ (instance.control ("lowPass"), 18000.0f);

    auto hosted = testSignal (8192), expected = hosted;
    instance.render (hosted, 512);
    Reference reference (512);
    reference.set (oldSessionValues);
    reference.render (expected, 512);
    // The hiss is part of this session's sound (-55.5 dB), and random.
    EXPECT_LT (largestDifference (hosted, expected), 0.02f);
    // Rules out silence, and the next check holds the overall level close to the reference. For
    // scale, -55.5 dB is a gain of about 0.0017, well inside the 0.02 allowed per sample.
    EXPECT_GT (rmsOf (hosted[0].data(), hosted[0].size()), 0.05);
    EXPECT_NEAR (rmsOf (hosted[0].data(), hosted[0].size()), rmsOf (expected[0].data(), expected[0].size()), 0.002);

    // Saved again before any editor put the values on the ports, the session
    // keeps its sound in the next instance too.
    const auto saved = instance.saveState();
    Instance reopened (world, rate, { false, true, 512 });
    reopened.restoreState (saved);
    auto again = testSignal (8192);
    reopened.render (again, 512);
    // The earlier expected render can be reused because reopened is a new instance fed the same
    // input from its first sample.
    EXPECT_LT (largestDifference (again, expected), 0.02f);

    // A port the user moves afterwards is applied.
    reopened.setControl ("saturation", 12.0f);
    auto moved = testSignal (8192), expectedMoved = moved;
    reopened.render (moved, 512);
    auto settings = oldSessionValues;
    settings[0] = 12.0f;
    Reference movedReference (512);
    movedReference.set (settings);
    movedReference.render (expectedMoved, 512);
    // Levels are compared here, not samples: reopened has already rendered 8192 samples with the
    // old settings, while movedReference starts fresh, so their modulation need not line up. The
    // first 4096 samples are left out to let the change settle.
    EXPECT_NEAR (rmsOf (moved[0].data() + 4096, 4096), rmsOf (expectedMoved[0].data() + 4096, 4096), 0.01);

    // Saved once more while the other four are still off the ports: the
    // moved one comes back as moved, not as the session had it.
    const auto savedAgain = reopened.saveState();
    Instance third (world, rate, { false, true, 512 });
    third.restoreState (savedAgain);
    auto last = testSignal (8192), expectedLast = last;
    third.render (last, 512);
    Reference lastReference (512);
    lastReference.set (settings);
    lastReference.render (expectedLast, 512);
    // Both sides start fresh again, so the comparison can go back to single samples.
    EXPECT_LT (largestDifference (last, expectedLast), 0.02f);
}

// Reads the name back from what the plug-in would store now, under the same key the old session
// used, and so covers restoring and saving together.
TEST (Lv2State, RestoresTheEarlierBundlesPresetName)
{
    World world;
    Instance instance (world, rate, { false, true, 512 });
    ASSERT_TRUE (instance.valid());
    instance.restoreState (readFixture ("old-bundle-session.ttl"));
    const auto stored = storedProperties (instance, world.urids);
    const auto state = stored.find ("https://quillfen.audio/plugins/marrowtone:StateString");
    ASSERT_NE (state, stored.end());

    juce::MemoryBlock block;
    ASSERT_TRUE (block.fromBase64Encoding (state->second));
    // The text sits between eight leading bytes and one closing byte, the layout of JUCE's
    // copyXmlToBinary. A block of ten bytes holds one character; with fewer than nine the length
    // computed below would be negative.
    ASSERT_GT (block.getSize(), 9u);
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
    EXPECT_TRUE (text.contains ("Preset=\"Left In The Sun\"")) << text;
}

namespace
{
// One stored property as a host would hand it over. The bytes are kept in a string for its
// explicit length, so they need not be valid text.
struct StateValue
{
    std::string key;
    std::string type;
    std::string bytes;
};

// Hands the instance one value through its own state interface.
void restoreOne (Instance& instance, UridMap& urids, const StateValue& value)
{
    // Carries the value to the captureless callback, as Collected does for saving. It lives on the
    // stack, which is enough because it is used during the restore call alone.
    struct Source
    {
        UridMap& urids;
        const StateValue& value;
    } source { urids, value };

    instance.stateInterface()->restore (
        instance.handle(),
        [] (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void*
        {
            // A request for another key gets null, which tells the plug-in that the state has no
            // such property. A value under a foreign key is therefore handed out only if the
            // plug-in asks for that key.
            auto& from = *static_cast<Source*> (handle);
            if (from.urids.unmap (key) != from.value.key)
                return nullptr;
            *size = from.value.bytes.size();
            *type = from.urids.map (from.value.type);
            *flags = LV2_STATE_IS_POD;
            // Points into the caller's StateValue, which outlives the call. The size reported
            // above does not count a terminating zero.
            return from.value.bytes.data();
        },
        &source, 0, nullptr);
}
} // namespace

TEST (Lv2State, ChangesNothingForADamagedOrForeignValue)
{
    const std::string stateKey = "https://quillfen.audio/plugins/marrowtone:StateString";
    const std::string stringType = "http://lv2plug.in/ns/ext/atom#String";
    const auto fixture = readFixture ("old-bundle-session.ttl");
    // The marker is 14 characters long including its opening quote, so start is the first
    // character of the encoded value; the next line takes everything up to the closing quote.
    const auto start = fixture.find ("StateString> \"") + 14;
    const auto good = fixture.substr (start, fixture.find ('"', start) - start);

    // Most cases alter one thing in an otherwise good value, so that one check at a time is
    // tested. Replacing the character at index 20 keeps the length, and the wrong-type cases keep
    // their bytes intact. JUCE's encoding begins with a byte count and a dot, which is what the
    // oversized number imitates. The huge case is 3 MiB.
    const StateValue cases[] = {
        { stateKey, stringType, good.substr (0, good.size() - 7) },               // cut short
        { stateKey, stringType, good.substr (0, 20) + "!" + good.substr (21) },   // outside the alphabet
        { stateKey, stringType, "99999999999999999999." + good.substr (4) },      // a size beyond reason
        { stateKey, stringType, std::string() },                                  // empty
        { stateKey, "http://lv2plug.in/ns/ext/atom#Int", good },                  // wrong type
        { stateKey, stringType, std::string (3 << 20, 'A') },                     // huge
        { presetNameKey, "http://lv2plug.in/ns/ext/atom#Chunk", "Warm Vibrato" }, // wrong type
        { presetNameKey, stringType, "\xff\xfe not UTF-8" },
        { "https://example.org/another-plugin:state", stringType, good }, // another plug-in's
    };

    World world;
    for (const auto& value : cases)
    {
        // A new instance for each value, so that one case cannot hide or cause the failure of
        // another.
        Instance instance (world, rate, { false, true, 512 });
        ASSERT_TRUE (instance.valid());
        setControls (instance, driven);
        auto first = testSignal (512);
        instance.render (first, 512);

        restoreOne (instance, world.urids, value);
        // The name must still be the initial one. The message shows at most 40 bytes, which keeps
        // the 3 MiB case from flooding the log.
        EXPECT_EQ (storedProperties (instance, world.urids)[presetNameKey], "Default") << value.bytes.substr (0, 40);

        auto hosted = testSignal (4096), expected = hosted;
        instance.render (hosted, 512);
        Reference reference (512);
        reference.set (driven);
        // The instance rendered 512 samples before the restore, so the reference has to do the
        // same. Without it the two would compare from different internal states, and a difference
        // would say nothing about the damaged value.
        auto warmUp = testSignal (512);
        reference.render (warmUp, 512);
        reference.render (expected, 512);
        EXPECT_LT (largestDifference (hosted, expected), hissDifference) << value.bytes.substr (0, 40);
    }
}
