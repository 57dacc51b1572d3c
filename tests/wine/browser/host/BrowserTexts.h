#pragma once
// The demonstration browser's fixed texts.
namespace velmora::browser::texts {

inline constexpr wchar_t kFrameClass[] = L"IEFrame";
inline constexpr wchar_t kBandAreaClass[] = L"VelmoraBandArea";
inline constexpr wchar_t kPageAreaClass[] = L"VelmoraPageArea";
// The browser's name at the end of its frames' captions, by version.
inline constexpr wchar_t kBrowserName6[] = L"Microsoft Internet Explorer";
inline constexpr wchar_t kBrowserName7[] = L"Windows Internet Explorer";
inline constexpr wchar_t kBrowserName10[] = L"Internet Explorer";
// Where a user or an installer renames the browser in its captions.
inline constexpr wchar_t kIeMainKey[] = L"Software\\Microsoft\\Internet Explorer\\Main";
inline constexpr wchar_t kWindowTitleValue[] = L"Window Title";
// A tab's text before its first page has a title.
inline constexpr wchar_t kTabConnecting[] = L"Connecting...";
inline constexpr wchar_t kDemoSite[] = L"http://www.velmora-demo.example/";
inline constexpr wchar_t kHomePage[] = L"index.htm";
inline constexpr wchar_t kPagesFolder[] = L"pages";
inline constexpr wchar_t kNotFoundTitle[] = L"The page cannot be displayed";
inline constexpr wchar_t kDone[] = L"Done";
inline constexpr wchar_t kOpening[] = L"Opening page ";
inline constexpr wchar_t kBandMissing[] = L"Toolbar not loaded: ";
inline constexpr wchar_t kNoBand[] = L"No toolbar";
inline constexpr wchar_t kOwnThread[] = L"own";
inline constexpr wchar_t kPageFontFace[] = L"Arial";
// A link's context menu.
inline constexpr wchar_t kMenuOpenLink[] = L"&Open";
inline constexpr wchar_t kMenuOpenLinkInNewTab[] = L"Open in New &Tab";
inline constexpr wchar_t kMenuOpenLinkInNewWindow[] = L"Open in New &Window";
inline constexpr wchar_t kMenuCloseTab[] = L"Close &Tab";

}  // namespace velmora::browser::texts
