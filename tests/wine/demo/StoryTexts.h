#pragma once
// The story of an installed Velmora, as VelmoraStory.exe tells it: the popups it opens and the site the
// user has excluded (it starts on the demonstration browser's home page).

namespace velmora::demo::story {

inline constexpr wchar_t kOfferUrl[] = L"http://ads.popups.example/offer.htm";
inline constexpr wchar_t kSecondOfferUrl[] = L"http://ads.popups.example/offer2.htm";
inline constexpr wchar_t kPausedOfferUrl[] = L"http://ads.popups.example/offer.htm?during-the-pause";
inline constexpr wchar_t kAfterPauseOfferUrl[] = L"http://ads.popups.example/offer2.htm?after-the-pause";
inline constexpr char kPopupHost[] = "ads.popups.example";
// A page of the demonstration site that opens a window on the popup host by script as it loads.
inline constexpr wchar_t kNewsPage[] = L"news.htm";
// The news page's link that the user opens in a new window.
inline constexpr wchar_t kArticlePage[] = L"article.htm";
// Excluded as the settings window stores a site; the popup's address differs in case and path.
inline constexpr char kExcludedSite[] = "http://www.trusted-site.example/";
inline constexpr wchar_t kExcludedUrl[] = L"http://WWW.Trusted-Site.example/offer2.htm";
inline constexpr char kExcludedHost[] = "trusted-site.example";
// The site of the news page's window, as the toolbar's "always allow" adds it.
inline constexpr char kPopupSite[] = "http://ads.popups.example/";

}  // namespace velmora::demo::story
