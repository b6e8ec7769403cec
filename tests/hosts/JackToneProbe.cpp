// A JACK client for the Standalone app's checks: plays a sine into each of
// the given input ports, each at its own frequency, records the given output
// ports, and prints the level of every tone and of its third harmonic in
// each recording, measured over one second once the app has settled.
//
// Usage: marrowtone_jack_tone_probe LEVEL_DBFS FREQUENCY_HZ:INPUT_PORT... -- OUTPUT_PORT...
// Prints one line per recording and frequency: "PORT FREQUENCY LEVEL_DBFS".
// The server is JACK's default one, or JACK_DEFAULT_SERVER; none is started.
#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double settleSeconds = 0.5;  // the app's latency and the drive's first ramp
constexpr double measureSeconds = 1.0; // a whole number of periods of any whole-hertz tone
constexpr double timeoutSeconds = 10.0;

struct Tone
{
    double frequency;
    std::string target;
    jack_port_t* port = nullptr;
    double phase = 0.0;
};

struct Recording
{
    std::string source;
    jack_port_t* port = nullptr;
    std::vector<float> samples;
};

struct Probe
{
    std::vector<Tone> tones;
    std::vector<Recording> recordings;
    double amplitude = 0.0;
    double sampleRate = 0.0;
    size_t length = 0;
    std::atomic<bool> recording { false };
    std::atomic<size_t> recorded { 0 };
};

// The JACK thread: the buffers are sized before the client is activated.
int process (jack_nframes_t frames, void* argument)
{
    auto& probe = *static_cast<Probe*> (argument);

    for (auto& tone : probe.tones)
    {
        auto* out = static_cast<float*> (jack_port_get_buffer (tone.port, frames));
        const auto step = 2.0 * pi * tone.frequency / probe.sampleRate;
        for (jack_nframes_t i = 0; i < frames; ++i)
        {
            out[i] = (float) (probe.amplitude * std::sin (tone.phase));
            tone.phase = std::fmod (tone.phase + step, 2.0 * pi);
        }
    }

    if (!probe.recording.load())
        return 0;

    const auto at = probe.recorded.load();
    const auto count = std::min ((size_t) frames, probe.length - at);
    for (auto& recording : probe.recordings)
    {
        const auto* in = static_cast<const float*> (jack_port_get_buffer (recording.port, frames));
        std::copy (in, in + count, recording.samples.begin() + (long) at);
    }
    probe.recorded.store (at + count);
    return 0;
}

// The amplitude of one frequency in a stretch of samples (Goertzel).
double amplitudeAt (const float* samples, size_t count, double frequency, double sampleRate)
{
    const auto coefficient = 2.0 * std::cos (2.0 * pi * frequency / sampleRate);
    double previous = 0.0, beforePrevious = 0.0;
    for (size_t i = 0; i < count; ++i)
    {
        const auto current = samples[i] + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }
    const auto power = previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
    return 2.0 * std::sqrt (std::max (power, 0.0)) / (double) count;
}

int fail (const std::string& message)
{
    std::fprintf (stderr, "marrowtone_jack_tone_probe: %s\n", message.c_str());
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    Probe probe;
    if (argc < 4)
        return fail ("usage: LEVEL_DBFS FREQUENCY_HZ:INPUT_PORT... -- OUTPUT_PORT...");

    probe.amplitude = std::pow (10.0, std::atof (argv[1]) / 20.0);
    auto arg = 2;
    for (; arg < argc && std::string (argv[arg]) != "--"; ++arg)
    {
        const std::string tone = argv[arg];
        const auto colon = tone.find (':');
        if (colon == std::string::npos)
            return fail ("not FREQUENCY_HZ:INPUT_PORT: " + tone);
        probe.tones.push_back ({ std::atof (tone.substr (0, colon).c_str()), tone.substr (colon + 1), nullptr, 0.0 });
    }
    for (++arg; arg < argc; ++arg)
        probe.recordings.push_back ({ argv[arg], nullptr, {} });
    if (probe.tones.empty() || probe.recordings.empty())
        return fail ("no tone or no recording given");

    jack_status_t status {};
    auto* client = jack_client_open ("marrowtone-probe", JackNoStartServer, &status);
    if (client == nullptr)
        return fail ("no JACK server answers");

    probe.sampleRate = jack_get_sample_rate (client);
    probe.length = (size_t) ((settleSeconds + measureSeconds) * probe.sampleRate);
    for (size_t i = 0; i < probe.tones.size(); ++i)
        probe.tones[i].port = jack_port_register (client, ("tone_" + std::to_string (i + 1)).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    for (size_t i = 0; i < probe.recordings.size(); ++i)
    {
        probe.recordings[i].port = jack_port_register (client, ("record_" + std::to_string (i + 1)).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        probe.recordings[i].samples.assign (probe.length, 0.0f);
    }

    jack_set_process_callback (client, process, &probe);
    if (jack_activate (client) != 0)
        return fail ("cannot activate the client");

    // Recording starts once every connection is made, so that the settling
    // time counts from the first sample that reaches the app.
    auto connected = true;
    for (auto& tone : probe.tones)
        connected = jack_connect (client, jack_port_name (tone.port), tone.target.c_str()) == 0 && connected;
    for (auto& recording : probe.recordings)
        connected = jack_connect (client, recording.source.c_str(), jack_port_name (recording.port)) == 0 && connected;
    if (!connected)
    {
        jack_client_close (client);
        return fail ("cannot connect to the ports given");
    }
    probe.recording.store (true);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double> (timeoutSeconds);
    while (probe.recorded.load() < probe.length && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    jack_deactivate (client);
    jack_client_close (client);

    if (probe.recorded.load() < probe.length)
        return fail ("recorded " + std::to_string (probe.recorded.load()) + " of " + std::to_string (probe.length) + " samples: the server stalled");

    const auto settled = (size_t) (settleSeconds * probe.sampleRate);
    const auto measured = probe.length - settled;
    for (auto& recording : probe.recordings)
    {
        for (auto& tone : probe.tones)
        {
            for (const auto frequency : { tone.frequency, 3.0 * tone.frequency })
            {
                const auto amplitude = amplitudeAt (recording.samples.data() + settled, measured, frequency, probe.sampleRate);
                std::printf ("%s %g %.1f\n", recording.source.c_str(), frequency, 20.0 * std::log10 (std::max (amplitude, 1.0e-10)));
            }
        }
    }
    return 0;
}
