#pragma once
// The soak run's fixed texts: the sites its pages live on, the settings it starts from, its pages.
namespace velmora::soak::texts {

// The user's own windows open on the start page, which the engine never closes.
inline constexpr wchar_t kHomeSite[] = L"http://home.soak.example/";
// Popups that the engine must close.
inline constexpr wchar_t kAdSite[] = L"http://ads.soak.example/";
// Popups on a site the user excluded (the exclusion is stored in other letter case: the test ignores case).
inline constexpr wchar_t kPartnerSite[] = L"http://partner.soak.example/";
inline constexpr char kPartnerExclusion[] = "HTTP://Partner.Soak.Example/";
inline constexpr char kOtherExclusion[] = "http://www.trusted.example/";

inline constexpr wchar_t kHomePage[] = L"home.htm";
inline constexpr wchar_t kOpenerPage[] = L"open.htm";
inline constexpr wchar_t kPopupPage[] = L"ad.htm";
inline constexpr wchar_t kPagesFolder[] = L"soak-pages";

// The settings the run starts from. The killer is started by the run itself once the user's windows are
// open; the intervals are ones the settings window writes back unchanged (speed 10, whole seconds).
inline constexpr char kSpeedMs[] = "200";
inline constexpr int kSpeedMsValue = 200;
inline constexpr char kPauseMs[] = "1000";
inline constexpr int kPauseMsValue = 1000;
inline constexpr char kPauseKey[] = "F9";

inline constexpr wchar_t kHoldArgument[] = L"--hold";
inline constexpr char kSettingsCaption[] = "Velmora";

}  // namespace velmora::soak::texts
