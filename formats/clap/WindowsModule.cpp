// JUCE registers its window classes and finds its resources through the
// module it runs in. Inside a host that is this DLL, not the host's program,
// so it must be told, as JUCE's own VST3 wrapper does.
#include <juce_core/juce_core.h>

#include <windows.h>

extern "C" BOOL WINAPI DllMain (HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        juce::Process::setCurrentModuleInstanceHandle (instance);
    return TRUE;
}
