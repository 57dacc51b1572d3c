// The table-driven IDispatch of the Popup as late-bound clients meet it: names in any letter case,
// property puts with conversion, and the standard failures.
#include <string>

#include "EngineFixture.h"
#include "shared/win32/com/LateBound.h"

namespace velmora::enginetest {
namespace {

using OspryDispatch = EngineFixture;

// One property put as text, and the text that reading it back must give.
struct PutCase {
    const wchar_t* property;
    const wchar_t* text;  // put as a string: the server converts it to the property's type
    const char* expected;
};

// Text survives the round trip, characters outside the Basic Multilingual Plane included; numbers
// come back as decimal text and a fractional interval is rounded.
TEST_F(OspryDispatch, PropertiesKeepWhatIsPutConvertedToTheirType) {
    EngineClient& client = NewClient();
    ASSERT_EQ(client.Instance(1, kOtherClient), S_OK);
    const PutCase cases[] = {
        {L"ParentURL", L"http://parent.example/", "http://parent.example/"},
        {L"ParentURL", L"http://例え.テスト/Ж/\U00010400", "http://例え.テスト/Ж/𐐀"},
        {L"ParentHwnd", L"4660", "4660"},
        {L"StopPopups", L"True", "True"},
        {L"PopupKillerInterval", L"250", "250"},
        {L"PauseInterval", L"2500.5", "2500"},  // rounded half to even
    };
    for (const PutCase& c : cases) {
        // The literal goes through UTF-8 into a BSTR, where U+10400 becomes a UTF-16 surrogate
        // pair.
        com::Bstr text(com::ToUtf8(c.text, wcslen(c.text)));
        EXPECT_EQ(Put(client.Popup(), c.property, com::TextValue(text.Get())), S_OK) << c.expected;
        com::Variant value;
        ASSERT_EQ(Invoke(client.Popup(), c.property, DISPATCH_PROPERTYGET, {}, value.Get()).hr, S_OK);
        // Converted in place to a string; VARIANT_ALPHABOOL makes a Boolean read "True" rather
        // than "-1".
        ASSERT_EQ(VariantChangeType(value.Get(), value.Get(), VARIANT_ALPHABOOL, VT_BSTR), S_OK);
        EXPECT_EQ(com::ToUtf8(V_BSTR(value.Get())), c.expected);
    }
}

// Name lookup ignores letter case on both the Popup and the controller.
TEST_F(OspryDispatch, NamesAreFoundInAnyLetterCase) {
    EngineClient& client = NewClient();
    ASSERT_EQ(client.Instance(1, kOtherClient), S_OK);
    EXPECT_TRUE(GetBool(client.Popup(), L"tESTpOPUPkILLER"));
    EXPECT_EQ(GetLong(client.Controller(), L"REFCOUNT"), 1);
}

struct FailureCase {
    const char* what;
    const wchar_t* member;
    WORD flags;
    HRESULT expected;
};

// Each way of calling a member wrongly, with the standard HRESULT it must return.
TEST_F(OspryDispatch, MisuseGetsTheStandardDispatchErrors) {
    EngineClient& client = NewClient();
    ASSERT_EQ(client.Instance(1, kOtherClient), S_OK);
    com::Bstr notANumber("twelve");
    const FailureCase cases[] = {
        {"unknown member", L"KillEverything", DISPATCH_METHOD, DISP_E_UNKNOWNNAME},
        {"put on a read-only property", L"CurrentStatus", DISPATCH_PROPERTYPUT, DISP_E_MEMBERNOTFOUND},
        {"text that is no number", L"ParentHwnd", DISPATCH_PROPERTYPUT, DISP_E_TYPEMISMATCH},
        {"too many arguments", L"StartKiller", DISPATCH_METHOD, DISP_E_BADPARAMCOUNT},
    };
    for (const FailureCase& c : cases) {
        std::vector<VARIANT> args;
        // A put needs its value and StartKiller gets one argument too many; the unknown name gets
        // none. The one text "twelve" serves all three and fails ParentHwnd's conversion to a
        // number.
        if (c.flags == DISPATCH_PROPERTYPUT || c.expected == DISP_E_BADPARAMCOUNT)
            args.push_back(com::TextValue(notANumber.Get()));
        EXPECT_EQ(Invoke(client.Popup(), c.member, c.flags, args).hr, c.expected) << c.what;
    }
    // 3e10 is beyond the range of any 32-bit integer, so converting it for PopupKillerInterval
    // overflows.
    VARIANT tooLarge;
    VariantInit(&tooLarge);
    V_VT(&tooLarge) = VT_R8;
    V_R8(&tooLarge) = 3e10;
    EXPECT_EQ(Put(client.Popup(), L"PopupKillerInterval", tooLarge), DISP_E_OVERFLOW);
    // With no arguments BeforeNavigate2 reports a wrong count; the next test passes the five it
    // takes.
    EXPECT_EQ(Call(client.Popup(), L"BeforeNavigate2"), DISP_E_BADPARAMCOUNT);
}

TEST_F(OspryDispatch, BeforeNavigate2TakesAnyUrlVariantAndAnswersInEveryStatus) {
    EngineClient& client = NewClient();
    ASSERT_EQ(client.Instance(1, kOtherClient), S_OK);
    com::Bstr last("http://last.example/");
    // A long where a URL is expected: the server converts it to text rather than refusing the
    // type.
    VARIANT url = com::LongValue(42);  // any automation value converts to text
    EXPECT_EQ(
        Call(client.Popup(), L"BeforeNavigate2",
             {url, com::BoolValue(false), com::LongValue(1), com::LongValue(0), com::TextValue(last.Get())}),
        S_OK);
    // No StartKiller ran, so the status is still stopped after the call.
    EXPECT_EQ(client.Status(), kStatusStopped);
}

// What a browser at low integrity may send: every member that takes an address refuses text that is none
// (a null BSTR, empty, longer than 2,083 characters, a NUL inside, no scheme) with automation error 5 and
// its reason, across the process boundary; nothing is written or logged, and the engine serves on.
TEST_F(OspryDispatch, MembersTakingAnAddressRefuseTextThatIsNone) {
    EngineClient& client = NewClient();
    ASSERT_EQ(client.Instance(1, kOtherClient), S_OK);
    // Started, so that the last checks can show the refused calls left the running state alone.
    ASSERT_EQ(Call(client.Popup(), L"StartKiller"), S_OK);
    const std::wstring logFile = com::ToWide(GetText(client.Popup(), L"LogFileName"));
    // The log's contents before the calls, compared at the end to show nothing was logged.
    const std::string logBefore = ReadSharedFile(logFile);
    // A known value that an accepted RecordLastURL would overwrite.
    ScopedStoreText last(kStoreKey, "Last_URL", std::string_view("http://kept.example/"));
    // Built with an explicit length so the NUL stays inside; SysAllocStringLen below keeps it in
    // the BSTR, where a plain literal would end at it.
    const std::wstring nul = std::wstring(L"http://a.example/") + L'\0' + L"http://b.example/";
    // 17 + 2,100 = 2,117 characters, over the 2,083 limit.
    const std::wstring tooLong = L"http://a.example/" + std::wstring(2100, L'a');
    struct Text {
        const char* what;
        BSTR value;  // null: a missing string
    };
    com::Bstr empty(""), notUrl("www.ads.example"), control("http://a.example/\r\nX: y");
    // These two BSTRs are freed by hand after the loop; the others belong to com::Bstr.
    BSTR withNul = SysAllocStringLen(nul.data(), static_cast<UINT>(nul.size()));
    BSTR longText = SysAllocStringLen(tooLong.data(), static_cast<UINT>(tooLong.size()));
    const Text texts[] = {{"null", nullptr},       {"empty", empty.Get()},      {"too long", longText},
                          {"NUL inside", withNul}, {"no scheme", notUrl.Get()}, {"control", control.Get()}};
    for (const Text& text : texts) {
        for (const auto& [member, flags] : {std::pair{L"RecordLastURL", WORD{DISPATCH_METHOD}},
                                            {L"BlockNewWindow", WORD{DISPATCH_METHOD}},
                                            {L"ParentURL", WORD{DISPATCH_PROPERTYPUT}}}) {
            // Each of the six texts goes to each of the three members: 18 calls in all.
            const CallOutcome outcome = Invoke(client.Popup(), member, flags, {com::TextValue(text.value)});
            EXPECT_EQ(outcome.hr, DISP_E_EXCEPTION) << text.what;
            ASSERT_TRUE(outcome.error.has_value()) << text.what;
            EXPECT_EQ(outcome.error->Number(), 5) << text.what;
            EXPECT_FALSE(outcome.error->Description().empty()) << text.what;
        }
    }
    SysFreeString(withNul);
    SysFreeString(longText);
    EXPECT_EQ(ReadStoreText(kStoreKey, "Last_URL"), "http://kept.example/");
    EXPECT_EQ(ReadSharedFile(logFile), logBefore);
    // Nothing had set ParentURL on this fresh engine, so it is still empty after the refused puts.
    EXPECT_EQ(GetText(client.Popup(), L"ParentURL"), "");
    EXPECT_EQ(client.Status(), kStatusStarted);
    ASSERT_EQ(Call(client.Popup(), L"StopKiller"), S_OK);
}

}  // namespace
}  // namespace velmora::enginetest
