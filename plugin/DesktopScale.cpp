#include "DesktopScale.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

#if JUCE_LINUX
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <cstring>
#endif

namespace marrowtone
{
#if JUCE_LINUX
namespace
{
constexpr double dpiOfScaleOne = 96.0;

// Desktops offer their scales in quarter steps. A font DPI set to the
// screen's measured density (108 on many 24-inch screens) is no request to
// scale: a half-way value goes down.
double desktopStepOf (double scale)
{
    return std::round (scale * 4.0 - 0.01) / 4.0;
}

// Xft/DPI from the XSETTINGS daemon's settings (in 1024ths of a dot per
// inch), or 0. The settings are a list of named integers, strings and
// colours, each field aligned to four bytes, in the byte order the first
// byte gives.
double xsettingsFontDpi (Display* display)
{
    const auto selection = XInternAtom (display, ("_XSETTINGS_S" + juce::String (DefaultScreen (display))).toRawUTF8(), False);
    const auto owner = XGetSelectionOwner (display, selection);
    if (owner == None)
        return 0.0;

    Atom type = None;
    int format = 0;
    unsigned long length = 0, remaining = 0;
    unsigned char* data = nullptr;
    const auto property = XInternAtom (display, "_XSETTINGS_SETTINGS", False);
    if (XGetWindowProperty (display, owner, property, 0, 1 << 16, False, property, &type, &format, &length, &remaining, &data) != Success
        || data == nullptr)
        return 0.0;

    const auto bigEndian = data[0] != 0;
    const auto card = [&] (size_t at, int bytes) -> uint32_t
    {
        uint32_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value |= (uint32_t) data[at + (size_t) i] << (8 * (bigEndian ? bytes - 1 - i : i));
        return value;
    };
    const auto padded = [] (size_t bytes)
    { return (bytes + 3) & ~(size_t) 3; };

    double dpi = 0.0;
    size_t at = 12;
    for (uint32_t setting = 0; length >= 12 && setting < card (8, 4) && at + 8 <= length; ++setting)
    {
        const auto kind = data[at];
        const auto nameLength = card (at + 2, 2);
        const auto valueAt = at + 4 + padded (nameLength) + 4;
        if (valueAt + 4 > length)
            break;

        if (kind == 0 && nameLength == 7 && std::memcmp (data + at + 4, "Xft/DPI", 7) == 0)
            dpi = (int32_t) card (valueAt, 4) / 1024.0;

        // An integer, a string (its length, then its bytes) or a colour.
        size_t valueLength = 8;
        if (kind == 0)
            valueLength = 4;
        else if (kind == 1)
            valueLength = 4 + padded (card (valueAt, 4));
        at = valueAt + valueLength;
    }

    XFree (data);
    return dpi;
}

// Xft.dpi from the X resources (xrdb, ~/.Xresources), or 0.
double resourceFontDpi (Display* display)
{
    const auto* const resources = XResourceManagerString (display);
    if (resources == nullptr)
        return 0.0;

    XrmInitialize();
    const auto database = XrmGetStringDatabase (resources);
    char* type = nullptr;
    XrmValue value {};
    double dpi = 0.0;
    if (database != nullptr && XrmGetResource (database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr)
        dpi = juce::String (value.addr).getDoubleValue();
    if (database != nullptr)
        XrmDestroyDatabase (database);
    return dpi;
}
} // namespace
#endif

void followDesktopScale()
{
#if JUCE_LINUX
    auto* const display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return;
    auto fontDpi = xsettingsFontDpi (display);
    if (fontDpi <= 0.0)
        fontDpi = resourceFontDpi (display);
    XCloseDisplay (display);

    auto& desktop = juce::Desktop::getInstance();
    const auto* const main = desktop.getDisplays().getPrimaryDisplay();
    const auto juceScale = main != nullptr ? main->scale / desktop.getGlobalScaleFactor() : 1.0;
    const auto extra = desktopStepOf (fontDpi / dpiOfScaleOne) / juceScale;
    if (extra > 1.0)
        desktop.setGlobalScaleFactor ((float) extra);
#endif
}
} // namespace marrowtone
