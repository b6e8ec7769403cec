// A JACK client for the Standalone app's checks: plays a sine into each of
// the given input ports, each at its own frequency, records the given output
// ports, and prints the level of every tone and of its third harmonic in
// each recording. The app re-prepares itself whenever a port of it is
// connected, and a loaded machine may delay that or drop a cycle, so the
// levels are taken over half a second at a time until two halves in a row
// agree, each tone heard in some recording; after ten seconds the last half
// is printed as it is, with a warning.
//
// Usage: marrowtone_jack_tone_probe LEVEL_DBFS FREQUENCY_HZ:INPUT_PORT... -- OUTPUT_PORT...
// Frequencies are whole multiples of 2 Hz, so that each is exact in half a
// second. Prints one line per recording and frequency: "PORT FREQUENCY
// LEVEL_DBFS". The server is JACK's default one, or JACK_DEFAULT_SERVER;
// none is started.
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
constexpr double windowSeconds = 0.5;
constexpr double timeoutSeconds = 10.0;
constexpr double agreeingDecibels = 0.3;
constexpr double heardDecibels = -60.0; // also the floor below which levels need not agree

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

// Every tone and its third in every recording, over one window, in dBFS.
std::vector<double> levelsOver (const Probe& probe, size_t start, size_t count)
{
    std::vector<double> levels;
    for (auto& recording : probe.recordings)
        for (auto& tone : probe.tones)
            for (const auto frequency : { tone.frequency, 3.0 * tone.frequency })
                levels.push_back (20.0 * std::log10 (std::max (amplitudeAt (recording.samples.data() + start, count, frequency, probe.sampleRate), 1.0e-10)));
    return levels;
}

bool settled (const Probe& probe, const std::vector<double>& before, const std::vector<double>& now)
{
    if (before.size() != now.size())
        return false;

    for (size_t i = 0; i < now.size(); ++i)
        if (std::abs (now[i] - before[i]) > agreeingDecibels && std::max (now[i], before[i]) > heardDecibels)
            return false;

    // Levels run recording by recording, tone by tone, tone before third.
    const auto perRecording = 2 * probe.tones.size();
    for (size_t tone = 0; tone < probe.tones.size(); ++tone)
    {
        auto heard = false;
        for (size_t recording = 0; recording < probe.recordings.size(); ++recording)
            heard = heard || now[recording * perRecording + 2 * tone] > heardDecibels;
        if (!heard)
            return false;
    }
    return true;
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
    probe.length = (size_t) (timeoutSeconds * probe.sampleRate);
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

    // Recording starts once every connection is made.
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

    const auto window = (size_t) (windowSeconds * probe.sampleRate);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double> (2.0 * timeoutSeconds);
    std::vector<double> before, now;
    size_t end = window;
    for (; end <= probe.length; end += window)
    {
        while (probe.recorded.load() < end && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        if (probe.recorded.load() < end)
            break;

        before = std::move (now);
        now = levelsOver (probe, end - window, window);
        if (settled (probe, before, now))
            break;
    }
    jack_deactivate (client);
    jack_client_close (client);

    if (now.empty())
        return fail ("recorded " + std::to_string (probe.recorded.load()) + " samples in " + std::to_string (2.0 * timeoutSeconds) + " s: the server stalled");
    if (!settled (probe, before, now))
        std::fprintf (stderr, "marrowtone_jack_tone_probe: the levels did not settle, or a tone was not heard; the last half second:\n");

    auto level = now.begin();
    for (auto& recording : probe.recordings)
        for (auto& tone : probe.tones)
            for (const auto frequency : { tone.frequency, 3.0 * tone.frequency })
                std::printf ("%s %g %.1f\n", recording.source.c_str(), frequency, *level++);
    return 0;
}
