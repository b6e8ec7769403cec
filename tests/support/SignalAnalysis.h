// Measurements on rendered audio: the amplitude of one frequency (a
// Hann-windowed Goertzel filter), level, correlation and a finiteness check;
// and the two-tone signal the host checks render.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

// Peak amplitude of the sinusoid at hz in samples [start, start + length).
inline double toneAmplitude (const float* samples, int start, int length, double sampleRate, double hz)
{
    const auto omega = juce::MathConstants<double>::twoPi * hz / sampleRate;
    double real = 0.0, imaginary = 0.0, windowSum = 0.0;

    for (int i = 0; i < length; ++i)
    {
        const auto window = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / (length - 1));
        const auto x = window * samples[start + i];
        real += x * std::cos (omega * i);
        imaginary -= x * std::sin (omega * i);
        windowSum += window;
    }

    return 2.0 * std::sqrt (real * real + imaginary * imaginary) / windowSum;
}

inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;
    return true;
}

inline double rmsOf (const float* samples, size_t length)
{
    double sum = 0.0;
    for (size_t i = 0; i < length; ++i)
        sum += (double) samples[i] * samples[i];
    return length > 0 ? std::sqrt (sum / (double) length) : 0.0;
}

inline double correlationOf (const float* a, const float* b, size_t length)
{
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (size_t i = 0; i < length; ++i)
    {
        ab += (double) a[i] * b[i];
        aa += (double) a[i] * a[i];
        bb += (double) b[i] * b[i];
    }
    return ab / std::sqrt (aa * bb);
}

// Two seconds of 220 Hz at 0.5 on the left and 3000 Hz at 0.3 on the right.
inline juce::AudioBuffer<float> makeTwoToneSignal (double rate)
{
    juce::AudioBuffer<float> signal (2, (int) rate * 2);
    for (int i = 0; i < signal.getNumSamples(); ++i)
    {
        const auto t = i / rate;
        signal.setSample (0, i, (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * 220.0 * t)));
        signal.setSample (1, i, (float) (0.3 * std::sin (juce::MathConstants<double>::twoPi * 3000.0 * t)));
    }
    return signal;
}
