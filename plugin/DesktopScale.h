// The Standalone app's windows at the scale the desktop asks of its windows.
// JUCE 7.0.5 reads only the integer Gdk/WindowScalingFactor, and only with a
// window manager running; desktops at 125 %, 150 % or 175 % (KDE, Xfce,
// GNOME's large text, a ~/.Xresources) say so through the font DPI, which
// every toolkit follows: XSETTINGS' Xft/DPI, else the Xft.dpi resource.
#pragma once

namespace marrowtone
{
// On Linux, scales all of the app's windows up by what the desktop's font
// DPI asks beyond the scale JUCE already gives them; elsewhere the system
// scales the app's windows itself, and nothing is done.
void followDesktopScale();
} // namespace marrowtone
