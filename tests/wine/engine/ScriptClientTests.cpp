// The engine driven by a plain script through Wine's own script host: a late-bound automation client that
// nobody here wrote, without error handling of its own beyond reading Err.
#include <fstream>
#include <string>

#include "EngineFixture.h"
#include "Programs.h"

namespace velmora::enginetest {
namespace {

using OspryScriptClient = EngineFixture;

// Argument: the window handle of a browser frame. Exits with the first error number met (0: none).
constexpr char kScript[] =
    "On Error Resume Next\r\n"
    "hwnd = CLng(WScript.Arguments(0))\r\n"
    "nType = 1\r\n"
    "Set controller = CreateObject(\"Ospry.PopupController\")\r\n"
    "If Err.Number = 0 Then Set popup = controller.PopupInstance(hwnd, 0, nType)\r\n"
    "If Err.Number = 0 Then popup.StartKiller\r\n"
    "If Err.Number = 0 Then popup.StopKiller\r\n"
    "If Err.Number = 0 Then controller.Release hwnd, 0, nType\r\n"
    "code = Err.Number\r\n"
    "WScript.Echo code\r\n"
    "WScript.Quit code\r\n";

std::wstring WriteScript() {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring path = std::wstring(temp) + L"ospry-client.vbs";
    std::ofstream(path.c_str(), std::ios::binary) << kScript;
    return path;
}

std::wstring ScriptHost() {
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    return std::wstring(system) + L"\\cscript.exe";
}

TEST_F(OspryScriptClient, TheLastReleaseAnswersSuccessAndTheEngineEndsAfterIt) {
    BrowserFrame frame(kUntitledCaption);
    const std::wstring arguments =
        L"//nologo \"" + WriteScript() + L"\" " + std::to_wstring(frame.Handle32());

    const DWORD code = winetest::RunProgram(ScriptHost(), arguments, 60000, 0xFFFFFFFFu);

    EXPECT_EQ(code, 0u) << "the script met error 0x" << std::hex << code;
    // The script's Release brought the count to 0: no engine may be left.
    for (int i = 0; i < 10 && EngineRunning(); ++i) Sleep(100);
    EXPECT_FALSE(EngineRunning()) << "the engine outlived the script's last Release";
}

}  // namespace
}  // namespace velmora::enginetest
