// Whether a window drawn at a higher scale is really drawn at that
// resolution: a crop of it holds fine detail that the same crop drawn at
// scale 1 and enlarged lacks. Detail is measured as the energy of what a
// 3 x 3 box blur takes away from the luminance, per pixel.
#pragma once

#include <juce_graphics/juce_graphics.h>

inline double luminance (juce::Colour colour)
{
    return 0.299 * colour.getRed() + 0.587 * colour.getGreen() + 0.114 * colour.getBlue();
}

inline double detailEnergy (const juce::Image& image)
{
    double energy = 0.0;
    int pixels = 0;

    for (int y = 1; y + 1 < image.getHeight(); ++y)
        for (int x = 1; x + 1 < image.getWidth(); ++x)
        {
            double blurred = 0.0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    blurred += luminance (image.getPixelAt (x + dx, y + dy));

            const auto detail = luminance (image.getPixelAt (x, y)) - blurred / 9.0;
            energy += detail * detail;
            ++pixels;
        }

    return pixels > 0 ? energy / pixels : 0.0;
}

// A picture enlarged as an image viewer or a stretching window system does
// it: resampled smoothly, with no new detail.
inline juce::Image enlarged (const juce::Image& image, int factor)
{
    return image.rescaled (image.getWidth() * factor, image.getHeight() * factor, juce::Graphics::highResamplingQuality);
}

// The detail of `sharp` against `small` enlarged to its size; 1 for a
// picture that is no sharper than the enlargement.
inline double detailGain (const juce::Image& sharp, const juce::Image& small)
{
    const auto reference = detailEnergy (enlarged (small, sharp.getWidth() / small.getWidth()));
    return reference > 0.0 ? detailEnergy (sharp) / reference : 0.0;
}
