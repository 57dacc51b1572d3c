#pragma once
// The demonstration browser's fixed texts: the names the system shares and the story the demo tells.

namespace velmora::demo::texts {

inline constexpr char kFrameClass[] = "IEFrame";
inline constexpr char kUntitledCaption[] = "Microsoft Internet Explorer";
inline constexpr char kCaptionSuffix[] = " - Microsoft Internet Explorer";

inline constexpr wchar_t kEngineProgId[] = L"Ospry.PopupController";
inline constexpr wchar_t kStoreKey[] = L"Software\\Velmora\\";
inline constexpr wchar_t kSettingsKey[] = L"Software\\Velmora\\Settings";
inline constexpr wchar_t kExcludeKey[] = L"Software\\Velmora\\Exclude";
inline constexpr wchar_t kLastUrl[] = L"Last_URL";
inline constexpr wchar_t kSpeed[] = L"txtSpeed";
inline constexpr wchar_t kDemoSpeed[] = L"250";

inline constexpr char kHomeTitle[] = "Velmora Demo Home";
inline constexpr char kHomeUrl[] = "http://www.velmora-demo.example/";
inline constexpr char kExcludedSite[] = "http://www.trusted-site.example/";
inline constexpr char kLateTitle[] = "Late Title Offer";
inline constexpr char kLateUrl[] = "http://ads.popups.example/late-title.html";
inline constexpr char kExcludedTitle[] = "Trusted Welcome";
inline constexpr char kExcludedUrl[] = "http://WWW.Trusted-Site.example/welcome.html";
inline constexpr char kOfferTitle[] = "Offer ";
inline constexpr char kOfferUrl[] = "http://ads.popups.example/offer-";
inline constexpr int kOfferCount = 3;

}  // namespace velmora::demo::texts
