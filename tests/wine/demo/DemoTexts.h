#pragma once
// The demonstration browser's fixed texts: the story the demo tells.

namespace velmora::demo::texts {

// The frame class, the untitled caption and the store's names are the engine's and the schema's.
inline constexpr char kCaptionSuffix[] = " - Microsoft Internet Explorer";
inline constexpr char kDemoSpeed[] = "250";
inline constexpr char kFirstExclusion[] = "0";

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
