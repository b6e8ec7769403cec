// A window's pixels read back from the X server as 0xRRGGBB, and saved as a
// PNG in screenshots/ for people to look at.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

inline juce::uint32 argbAt (XImage* image, int x, int y)
{
    return (juce::uint32) (0xff000000u | (XGetPixel (image, x, y) & 0xffffffu));
}

// One pixel of a window, without reading the rest: cheap enough to ask for
// while waiting on a window, where a whole picture read pixel by pixel takes
// seconds under emulation. 0 where there is none.
inline juce::uint32 screenPixel (Display* display, Window window, int x, int y)
{
    auto* const image = XGetImage (display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return 0;
    const auto pixel = argbAt (image, 0, 0);
    XDestroyImage (image);
    return pixel;
}

inline juce::Image screenshot (Display* display, Window window, int width, int height, const juce::String& name)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    auto* x = XGetImage (display, window, 0, 0, (unsigned int) width, (unsigned int) height, AllPlanes, ZPixmap);
    if (x == nullptr)
        return image;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            image.setPixelAt (column, row, juce::Colour (argbAt (x, column, row)));
    XDestroyImage (x);

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile ("screenshots/" + name + ".png");
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat().writeImageToStream (image, stream);
    return image;
}
