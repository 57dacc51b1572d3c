#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/Popup.h"
#include "shared/SiteOfUrl.h"
#include "fakes/EngineFakes.h"
#include "shared/AutomationError.h"
#include "shared/Registry.h"
#include "shared/Schema.h"

namespace velmora::engine {
namespace {

using fakes::EngineFixture;

const std::string kExclude(schema::kExcludeKey);

TEST(SiteOfUrlTest, TakesSchemeHostAndPortInLowerCaseAndRefusesAddressesWithoutASite) {
    const std::string longest = "http://a.example/" + std::string(kMaxUrlLength - 17, 'x');
    struct Case {
        std::string url;
        std::optional<std::string> site;
    } cases[] = {
        {"http://www.example.com/page.htm?a=1", "http://www.example.com/"},
        {"HTTPS://Pay.Example.COM:8443/Checkout", "https://pay.example.com:8443/"},
        {"http://a.example", "http://a.example/"},
        {"http://a.example?q=1#top", "http://a.example/"},
        {"http://a.example\\path", "http://a.example/"},
        {"http://[::1]:8080/x", "http://[::1]:8080/"},
        {"ftp://files.example/pub/", "ftp://files.example/"},
        // The page is on the host after the user information, whatever comes before it.
        {"http://trusted.example@other.example/x", "http://other.example/"},
        {longest, "http://a.example/"},
        {longest + "x", std::nullopt},
        {"", std::nullopt},
        {"about:blank", std::nullopt},
        {"javascript:window.open('http://a.example/')", std::nullopt},
        {"javascript://%0aalert(1)", std::nullopt},
        {"C:\\Users\\me\\page.htm", std::nullopt},
        {"\\\\server\\share\\page.htm", std::nullopt},
        {"file:///C:/page.htm", std::nullopt},
        {"FILE://server/share/page.htm", std::nullopt},
        {"http:///path", std::nullopt},
        {"http://:80/", std::nullopt},
        {"://a.example/", std::nullopt},
        {"1http://a.example/", std::nullopt},
        {"http://a example/", std::nullopt},
        {"http://a.example\t/", std::nullopt},
        {"http://user@/", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(SiteOfUrl(c.url), c.site) << c.url;
}

class AllowSiteTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fx.store.SetText(schema::kStoreRoot, std::string(schema::kBrowserMainKey), "Start Page",
                         "http://home.example");
        fx.store.SetText(schema::kStoreRoot, kExclude, "0", "http://good.example");
        fx.store.SetText(schema::kStoreRoot, kExclude, "1", "HTTP://Shop.Example/Cart/");
        popup = Popup::Create(fx.engine);
        popup->StartKiller();
    }
    std::optional<std::string> Stored(int n) {
        Registry registry(fx.store);
        SettingValue value;
        if (!registry.Read(schema::kStoreRoot, kExclude, std::to_string(n), value)) return std::nullopt;
        return value.Text();
    }

    EngineFixture fx;
    std::shared_ptr<Popup> popup;
};

// An entry the address begins with (any letter case, the start page too) is returned and nothing is
// written; otherwise the site goes after the last entry, once, and blocks no more from now on.
TEST_F(AllowSiteTest, AddsTheSiteOnceUnlessAnEntryAlreadyCoversTheAddress) {
    struct Case {
        std::string url;
        std::string returned;
        size_t entries;
    } cases[] = {
        {"http://GOOD.example/popup.htm", "http://good.example", 2},
        {"http://home.example/news/1.htm", "http://home.example", 2},
        {"http://shop.example/cart/pay.htm", "HTTP://Shop.Example/Cart/", 2},
        // The entry covers the cart only: the rest of the shop is a site of its own.
        {"http://Shop.Example/offers/1.htm", "http://shop.example/", 3},
        {"http://shop.example/offers/2.htm", "http://shop.example/", 3},
        {"HTTPS://Pay.Example:8443/a", "https://pay.example:8443/", 4},
        {"https://pay.example:8443/b", "https://pay.example:8443/", 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(popup->AllowSite(c.url), c.returned) << c.url;
        EXPECT_EQ(fx.store.ValueCount(schema::kStoreRoot, kExclude), c.entries) << c.url;
    }
    EXPECT_EQ(Stored(2), "http://shop.example/");
    EXPECT_EQ(Stored(3), "https://pay.example:8443/");
    // Judged at once, with no Reset, by the watcher's rule.
    EXPECT_FALSE(popup->BlockNewWindow("http://SHOP.example/offers/3.htm"));
    EXPECT_TRUE(popup->BlockNewWindow("http://shop.example.evil/"));
    EXPECT_EQ(fx.Log(), "http://shop.example.evil/\r\n");
}

// The new entry goes after the last one in the store, even when the engine has not read it yet.
TEST_F(AllowSiteTest, AppendsAfterEntriesTheEngineHasNotReadYet) {
    fx.store.SetText(schema::kStoreRoot, kExclude, "2", "http://added.by.settings/");
    EXPECT_EQ(popup->AllowSite("http://new.example/x"), "http://new.example/");
    EXPECT_EQ(Stored(2), "http://added.by.settings/");
    EXPECT_EQ(Stored(3), "http://new.example/");
}

// An address without a site, or a store that cannot take the entry, is an error that changes nothing.
TEST_F(AllowSiteTest, RaisesAnErrorAndChangesNothingWhenItCannotAdd) {
    struct Case {
        const char* name;
        std::string url;
        bool denyWrites;
        int failCall;  // counted from the call
        int32_t number;
    } cases[] = {
        {"about:blank", "about:blank", false, 0, kInvalidProcedureCall},
        {"script", "javascript:open('http://a.example/')", false, 0, kInvalidProcedureCall},
        {"file path", "C:\\page.htm", false, 0, kInvalidProcedureCall},
        {"empty", "", false, 0, kInvalidProcedureCall},
        {"too long", "http://a.example/" + std::string(kMaxUrlLength, 'x'), false, 0, kInvalidProcedureCall},
        {"store refuses", "http://new.example/", true, 0, 70},
        {"store fails to read the list", "http://new.example/", false, 1, 75},
    };
    for (const Case& c : cases) {
        fx.store.denyWrites = c.denyWrites;
        fx.store.calls = 0;
        fx.store.failCall = c.failCall;
        try {
            popup->AllowSite(c.url);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const AutomationError& error) {
            EXPECT_EQ(error.Number(), c.number) << c.name;
            EXPECT_NE(error.Description().find("AllowSite"), std::string::npos) << c.name;
        }
        fx.store.denyWrites = false;
        fx.store.failCall = 0;
        EXPECT_EQ(fx.store.ValueCount(schema::kStoreRoot, kExclude), 2u) << c.name;
        // A site not added is blocked as before (what is no address at all is refused there too).
        if (CheckClientUrl(c.url) == UrlFault::None) EXPECT_TRUE(popup->BlockNewWindow(c.url)) << c.name;
    }
}

}  // namespace
}  // namespace velmora::engine
