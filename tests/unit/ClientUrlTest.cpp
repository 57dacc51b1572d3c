/*
 * Checks CheckClientUrl against a table of addresses, each paired with the UrlFault it must give,
 * and checks that UrlFaultText has text for every fault except None. The cases probe the length
 * limit at its exact edge, counted in characters, as well as scheme shapes, embedded NULs and
 * control characters.
 */
#include <gtest/gtest.h>

#include <string>

#include "shared/ClientUrl.h"

namespace velmora {
namespace {

using namespace std::string_literals;

TEST(ClientUrlTest, OnlyAnAddressOfAtMost2083CharactersWithoutNulOrControlCharactersPasses) {
    // The 17-character prefix plus kMaxUrlLength - 17 letters sits exactly at the limit, so one
    // more 'a' gives TooLong.
    const std::string longest = "http://x.example/" + std::string(kMaxUrlLength - 17, 'a');
    // Beyond ASCII a character is several bytes; the limit counts characters.
    std::string wideLongest = "http://x.example/";
    // Starting at 17 adds one two-byte character per step, so the total is kMaxUrlLength
    // characters but nearly twice as many bytes.
    for (size_t i = 17; i < kMaxUrlLength; ++i) wideLongest += "\xC3\xA9";  // e acute
    // The rows with a NUL use the s suffix, so the std::string keeps the bytes after \0 instead of
    // stopping there.
    const struct {
        std::string url;
        UrlFault fault;
    } cases[] = {
        {"http://www.example.com/path?q=a+b#top", UrlFault::None},
        {"about:blank", UrlFault::None},
        {"javascript:void(0)", UrlFault::None},
        {"file:///C:/pages/top.htm", UrlFault::None},
        {"svn+ssh://host/x", UrlFault::None},
        {"http://caf\xC3\xA9.example/ page", UrlFault::None},
        {longest, UrlFault::None},
        {wideLongest, UrlFault::None},
        {wideLongest + "\xC3\xA9", UrlFault::TooLong},
        {"", UrlFault::Empty},
        {longest + "a", UrlFault::TooLong},
        {"http://x.example/\0evil"s, UrlFault::EmbeddedNul},
        {"\0"s, UrlFault::EmbeddedNul},
        {"www.example.com", UrlFault::NotUrl},
        {"C:\\pages\\top.htm", UrlFault::NotUrl},
        {":nothing", UrlFault::NotUrl},
        {"1http://x.example/", UrlFault::NotUrl},
        {"ht tp://x.example/", UrlFault::NotUrl},
        {"http://x.example/\r\nSet-Cookie: a", UrlFault::NotUrl},
        {"http://x.example/\x7F", UrlFault::NotUrl},
    };
    for (const auto& c : cases) {
        // Only the first 40 characters label a failure, since the long cases run to thousands.
        SCOPED_TRACE(c.url.substr(0, 40));
        EXPECT_EQ(CheckClientUrl(c.url), c.fault);
        EXPECT_EQ(UrlFaultText(c.fault).empty(), c.fault == UrlFault::None);
    }
}

}  // namespace
}  // namespace velmora
