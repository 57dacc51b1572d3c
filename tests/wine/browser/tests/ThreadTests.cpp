// Browser windows on threads of their own draw and edit text at once: the text shaping underneath must stay
// whole (Wine's per-font shaping caches once crashed an address bar's SetWindowText this way).
#include <usp10.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "BrowserFixture.h"
#include "shared/win32/Handles.h"

namespace velmora::browser::test {

namespace {

// The fonts the frame's own controls draw in (the system font where a control has none set).
std::vector<HFONT> ControlFonts(HWND frame) {
    std::vector<HFONT> fonts;
    EnumChildWindows(
        frame,
        [](HWND child, LPARAM found) -> BOOL {
            auto& list = *reinterpret_cast<std::vector<HFONT>*>(found);
            HFONT font = reinterpret_cast<HFONT>(SendMessageW(child, WM_GETFONT, 0, 0));
            if (font == nullptr) font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
            if (std::find(list.begin(), list.end(), font) == list.end()) list.push_back(font);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&fonts));
    return fonts;
}

// Creates and frees the shaping cache of font from several threads at once, as edit controls and text
// drawing do; returns how many caches were made.
long ShapeFromThreads(HFONT font, DWORD milliseconds) {
    std::atomic<long> rounds{0};
    std::vector<std::thread> threads;
    const DWORD start = GetTickCount();
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            const win32::UniqueMemoryDc dc(CreateCompatibleDC(nullptr));
            if (!dc) return;
            const HGDIOBJ old = SelectObject(dc.Get(), font);
            while (GetTickCount() - start < milliseconds) {
                SCRIPT_CACHE cache = nullptr;
                SCRIPT_FONTPROPERTIES properties{};
                properties.cBytes = sizeof(properties);
                if (SUCCEEDED(ScriptGetFontProperties(dc.Get(), &cache, &properties))) ++rounds;
                ScriptFreeCache(&cache);
            }
            SelectObject(dc.Get(), old);
        });
    }
    for (auto& thread : threads) thread.join();
    return rounds.load();
}

class ThreadTest : public BrowserTest {};

TEST_F(ThreadTest, ManyThreadsShapingTextInTheBrowsersFontsAtOnceLeaveTheShapingCachesWhole) {
    BrowserWindow* window = Open(L"index.htm");
    ASSERT_NE(window, nullptr);
    const std::vector<HFONT> fonts = ControlFonts(window->Frame());
    ASSERT_GE(fonts.size(), 1u);
    // Without the host's held caches this crashes the process within a few hundred milliseconds.
    for (const HFONT font : fonts) {
        LOGFONTW described{};
        GetObjectW(font, sizeof(described), &described);
        EXPECT_GT(ShapeFromThreads(font, 300), 0) << "font " << described.lfFaceName;
    }
}

}  // namespace

}  // namespace velmora::browser::test
