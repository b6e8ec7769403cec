// The editor as a Windows CLAP host shows it: embedded in the host's own
// Win32 window, 440 x 440 and fixed (440 x the monitor's scale physical
// pixels in a host aware of each monitor's DPI), kept alive by the host's
// message loop (no timers needed, as with the VST3), and gone when the host
// destroys it.
#include "ClapTestSupport.h"

#include <windows.h>

#include <chrono>
#include <memory>
#include <thread>
#include <utility>

using namespace clap_test;

namespace
{
class ClapWin32Editor : public ClapTest
{
protected:
    void SetUp() override
    {
        WNDCLASSW windowClass {};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW (nullptr);
        windowClass.lpszClassName = className;
        windowClass.hbrBackground = static_cast<HBRUSH> (GetStockObject (BLACK_BRUSH));
        RegisterClassW (&windowClass);
        createHostWindow (440);
    }

    // A host's plug-in window: its client area as large as the editor.
    void createHostWindow (int side)
    {
        RECT frame { 0, 0, side, side };
        AdjustWindowRect (&frame, WS_OVERLAPPEDWINDOW, FALSE);
        parent = CreateWindowW (className, L"CLAP host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 40, 40,
                                frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                                GetModuleHandleW (nullptr), nullptr);
        ASSERT_NE (parent, nullptr);
    }

    void TearDown() override
    {
        if (parent != nullptr)
            DestroyWindow (parent);
        runHostFor (100);
    }

    // The host's main loop: the window messages JUCE's windows and its
    // message queue live on.
    static void runHostFor (int milliseconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);
        while (std::chrono::steady_clock::now() < end)
        {
            MSG message;
            while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
            {
                TranslateMessage (&message);
                DispatchMessageW (&message);
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    }

    bool openEditor (ClapInstance& instance)
    {
        clap_window_t window {};
        window.api = CLAP_WINDOW_API_WIN32;
        window.win32 = parent;
        return openEditorIn (instance, window);
    }

    static constexpr const wchar_t* className = L"MarrowtoneClapTestHost";
    HWND parent = nullptr;
};
} // namespace

TEST_F (ClapWin32Editor, OpensInTheHostsWindowWithoutTimersHidesAndLeavesNothingBehind)
{
    host.offerTimers = false;
    ClapInstance instance (*library, host);
    ASSERT_TRUE (instance.isValid());
    ASSERT_NE (instance.gui, nullptr);

    const char* api = nullptr;
    bool floating = true;
    ASSERT_TRUE (instance.gui->get_preferred_api (instance.plugin, &api, &floating));
    EXPECT_STREQ (api, "win32");
    EXPECT_FALSE (floating);
    EXPECT_TRUE (instance.gui->is_api_supported (instance.plugin, CLAP_WINDOW_API_WIN32, false));
    EXPECT_FALSE (instance.gui->is_api_supported (instance.plugin, CLAP_WINDOW_API_WIN32, true));
    EXPECT_FALSE (instance.gui->is_api_supported (instance.plugin, CLAP_WINDOW_API_X11, false));

    ASSERT_TRUE (openEditor (instance));
    uint32_t width = 0, height = 0;
    ASSERT_TRUE (instance.gui->get_size (instance.plugin, &width, &height));
    EXPECT_EQ (width, 440u);
    EXPECT_EQ (height, 440u);
    EXPECT_FALSE (instance.gui->create (instance.plugin, CLAP_WINDOW_API_WIN32, false));

    runHostFor (1500);
    auto* const editorWindow = GetWindow (parent, GW_CHILD);
    ASSERT_NE (editorWindow, nullptr);
    RECT area {};
    GetClientRect (editorWindow, &area);
    EXPECT_EQ (area.right - area.left, 440);
    EXPECT_EQ (area.bottom - area.top, 440);

    // Wine cannot read a window's pixels back (GetPixel and BitBlt give
    // black there while the face shows on the X display), so the face itself
    // is checked on Linux and in the Standalone app's window under Wine.
    EXPECT_TRUE (IsWindowVisible (editorWindow));
    EXPECT_TRUE (instance.gui->hide (instance.plugin));
    runHostFor (100);
    EXPECT_FALSE (IsWindowVisible (editorWindow));
    EXPECT_TRUE (instance.gui->show (instance.plugin));
    runHostFor (100);
    EXPECT_TRUE (IsWindowVisible (editorWindow));

    instance.gui->destroy (instance.plugin);
    runHostFor (100);
    EXPECT_EQ (GetWindow (parent, GW_CHILD), nullptr);

    // A second editor after the first is gone.
    ASSERT_TRUE (openEditor (instance));
    runHostFor (200);
    EXPECT_NE (GetWindow (parent, GW_CHILD), nullptr);
    instance.gui->destroy (instance.plugin);
    EXPECT_EQ (host.wrongThreadHostCalls, 0);
}

// A host aware of each monitor's DPI, as Windows 10 hosts are, gets the
// editor at the scale of the monitor its window is on: 440 x DPI / 96
// physical pixels, asked for through request_resize and reported by
// get_size once the editor is in the host's window. Windows gives the scale,
// so the host's set_scale is declined, as CLAP allows.
// tools/run-windows-tests.sh runs this under Wine at 192 DPI.
TEST_F (ClapWin32Editor, TakesTheScaleOfTheMonitorInAHostAwareOfEachMonitorsDpi)
{
    using SetContext = void*(WINAPI*) (void*);
    using DpiOfWindow = UINT (WINAPI*) (HWND);
    auto* const user32 = GetModuleHandleW (L"user32.dll");
    const auto setThreadContext = reinterpret_cast<SetContext> (reinterpret_cast<void*> (GetProcAddress (user32, "SetThreadDpiAwarenessContext")));
    const auto dpiOfWindow = reinterpret_cast<DpiOfWindow> (reinterpret_cast<void*> (GetProcAddress (user32, "GetDpiForWindow")));
    if (setThreadContext == nullptr || dpiOfWindow == nullptr)
        GTEST_SKIP() << "this Windows has no per-monitor DPI";

    // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2 for the host's thread,
    // until the test ends.
    const std::unique_ptr<void, SetContext> previousContext (setThreadContext (reinterpret_cast<void*> (-4)), setThreadContext);
    DestroyWindow (parent);
    createHostWindow (440);
    const auto dpi = (int) dpiOfWindow (parent);
    const auto side = MulDiv (440, dpi, 96);

    ClapInstance instance (*library, host);
    ASSERT_TRUE (instance.isValid());
    ASSERT_TRUE (instance.gui->create (instance.plugin, CLAP_WINDOW_API_WIN32, false));
    EXPECT_FALSE (instance.gui->set_scale (instance.plugin, 2.0));
    clap_window_t window {};
    window.api = CLAP_WINDOW_API_WIN32;
    window.win32 = parent;
    ASSERT_TRUE (instance.gui->set_parent (instance.plugin, &window));
    ASSERT_TRUE (instance.gui->show (instance.plugin));
    runHostFor (1000);

    // The host's window is known once the editor is in it: a host asks the
    // size before, and hears of the monitor's scale through request_resize.
    if (dpi != 96)
    {
        ASSERT_FALSE (host.resizeRequests.empty());
        EXPECT_EQ (host.resizeRequests.back(), std::make_pair ((uint32_t) side, (uint32_t) side));
    }
    uint32_t width = 0, height = 0;
    ASSERT_TRUE (instance.gui->get_size (instance.plugin, &width, &height));
    EXPECT_EQ ((int) width, side) << dpi << " DPI";
    EXPECT_EQ ((int) height, side) << dpi << " DPI";
    width = 100;
    height = 100;
    ASSERT_TRUE (instance.gui->adjust_size (instance.plugin, &width, &height));
    EXPECT_EQ ((int) width, side);
    EXPECT_TRUE (instance.gui->set_size (instance.plugin, (uint32_t) side, (uint32_t) side));

    auto* const editorWindow = GetWindow (parent, GW_CHILD);
    ASSERT_NE (editorWindow, nullptr);
    RECT area {};
    GetClientRect (editorWindow, &area);
    EXPECT_EQ (area.right - area.left, side) << dpi << " DPI";
    EXPECT_EQ (area.bottom - area.top, side) << dpi << " DPI";

    instance.gui->destroy (instance.plugin);
    runHostFor (100);
}
