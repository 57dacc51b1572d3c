#include <gtest/gtest.h>

#include "fakes/ToolbarFakes.h"

namespace velmora::toolbar {
namespace {

using Steps = std::vector<std::string>;

class BandTest : public ::testing::Test {
  protected:
    fakes::FakeBandParts parts;
    Band band{parts};
};

TEST_F(BandTest, SitingRunsItsStepsInOrderAndParentsTheWindow) {
    EXPECT_EQ(band.GetWindow(), 0u);  // before SetSite
    band.SetSite(true);
    EXPECT_EQ(parts.steps, (Steps{"LoadWindow", "AttachBrowserFromSite", "TrackFocus", "InstallMenuMarks",
                                  "SiteWindow", "AdoptWindow 20480"}));
    EXPECT_EQ(band.GetWindow(), parts.bandWindow);
    EXPECT_EQ(band.ParentWindow(), parts.siteWindow);
}

TEST_F(BandTest, AFailingStepIsSkippedAndTheNextRuns) {
    parts.failing = {"AttachBrowserFromSite", "SiteWindow"};  // no browser service, no window
    band.SetSite(true);
    EXPECT_EQ(parts.steps,
              (Steps{"LoadWindow", "AttachBrowserFromSite", "TrackFocus", "InstallMenuMarks", "SiteWindow"}));
    EXPECT_EQ(band.GetWindow(), 0u);
    EXPECT_TRUE(band.Sited());
    parts.steps.clear();
    band.ShowDW(true);  // a window that was never parented is never shown by the band
    EXPECT_TRUE(parts.steps.empty());
}

TEST_F(BandTest, TheBrowsersOrderOfCalls) {
    band.SetSite(true);
    band.ShowDW(true);
    band.ShowDW(true);
    band.ShowDW(false);
    band.CloseDW();
    band.SetSite(false);
    EXPECT_EQ(parts.steps, (Steps{"LoadWindow", "AttachBrowserFromSite", "TrackFocus", "InstallMenuMarks",
                                  "SiteWindow", "AdoptWindow 20480", "Show 28672", "Show 28672", "Hide 28672",
                                  "UntrackFocus", "RemoveMenuMarks", "UnloadWindow", "DetachBrowser"}));
    EXPECT_EQ(band.GetWindow(), 0u);  // the window is gone
}

// The toolbar window makes its controls after siting: the search box is tracked for the focus and the
// menus get their marks then, once each, and both are let go at closing; a band that is not sited does
// neither.
TEST_F(BandTest, ControlsMadeAfterSitingAreTrackedAndMarkedOnce) {
    band.ControlsCreated();
    EXPECT_TRUE(parts.steps.empty());
    parts.failing = {"TrackFocus", "InstallMenuMarks"};  // no controls yet
    band.SetSite(true);
    parts.failing.clear();
    parts.steps.clear();
    band.ControlsCreated();
    band.ControlsCreated();
    band.CloseDW();
    EXPECT_EQ(parts.steps,
              (Steps{"TrackFocus", "InstallMenuMarks", "UntrackFocus", "RemoveMenuMarks", "UnloadWindow"}));
}

TEST_F(BandTest, SetSiteNullBeforeAnySiteOnlyDetaches) {
    band.SetSite(false);
    EXPECT_EQ(parts.steps, Steps{"DetachBrowser"});
    band.CloseDW();  // closing a band that was never sited removes no subclass
    EXPECT_EQ(parts.steps, (Steps{"DetachBrowser", "UnloadWindow"}));
}

TEST_F(BandTest, SitingTwiceSubclassesOnceAndClosingAgainLoadsAgain) {
    band.SetSite(true);
    band.SetSite(true);
    EXPECT_EQ(std::count(parts.steps.begin(), parts.steps.end(), "TrackFocus"), 1);
    EXPECT_EQ(std::count(parts.steps.begin(), parts.steps.end(), "InstallMenuMarks"), 1);
    band.CloseDW();
    band.SetSite(true);
    EXPECT_EQ(std::count(parts.steps.begin(), parts.steps.end(), "TrackFocus"), 2);
    EXPECT_EQ(std::count(parts.steps.begin(), parts.steps.end(), "LoadWindow"), 3);
}

TEST_F(BandTest, FocusIsReportedToTheSiteAndAnsweredBothWays) {
    EXPECT_FALSE(band.HasFocusIO());
    EXPECT_TRUE(band.CallbackHasFocus());
    band.OnFocus(true);
    EXPECT_TRUE(band.HasFocusIO());
    EXPECT_FALSE(band.CallbackHasFocus());
    parts.failing = {"ReportFocus 0"};  // a site that fails does not keep the state from changing
    band.OnFocus(false);
    EXPECT_FALSE(band.HasFocusIO());
    EXPECT_EQ(parts.steps, (Steps{"ReportFocus 1", "ReportFocus 0"}));
}

TEST_F(BandTest, ClosingWithTheFocusTellsTheSiteItIsGone) {
    band.SetSite(true);
    band.OnFocus(true);
    band.CloseDW();
    EXPECT_FALSE(band.HasFocusIO());
    EXPECT_EQ(parts.steps.back(), "ReportFocus 0");
}

TEST(BandInfoTest, EveryMaskBitWritesItsValueAndTheBackgroundStays) {
    Band::GetBandInfo(nullptr);  // writes nothing, does not crash
    BandInfo info;
    info.mask = 0x7F;
    info.minSize = {99, 99};
    info.title = L"old";
    info.modeFlags = 7;
    Band::GetBandInfo(&info);
    EXPECT_EQ(info.minSize.x, 10);
    EXPECT_EQ(info.minSize.y, 22);
    EXPECT_EQ(info.maxSize.x, -1);
    EXPECT_EQ(info.maxSize.y, -1);
    EXPECT_EQ(info.integral.x, 1);
    EXPECT_EQ(info.integral.y, 1);
    EXPECT_EQ(info.actual.x, 0);
    EXPECT_EQ(info.actual.y, 0);
    EXPECT_TRUE(info.titleWritten);
    EXPECT_EQ(info.title, L"");
    EXPECT_EQ(info.modeFlags, 0u);

    BandInfo partial;
    partial.mask = kMinSize;
    partial.maxSize = {5, 5};
    Band::GetBandInfo(&partial);
    EXPECT_EQ(partial.minSize.y, 22);
    EXPECT_EQ(partial.maxSize.x, 5);
    EXPECT_FALSE(partial.titleWritten);
}

// The band's least size is in the screen's pixels: a DPI-aware browser would otherwise give it 96-DPI
// pixels on a large screen.
TEST(BandInfoTest, TheLeastSizeFollowsTheScreensDpi) {
    const struct {
        int32_t dpi;
        int32_t width;
        int32_t height;
    } cases[] = {{96, 10, 22}, {120, 12, 27}, {144, 15, 33}, {192, 20, 44}, {0, 10, 22}};
    for (const auto& c : cases) {
        BandInfo info;
        info.mask = 0x1;
        info.dpi = c.dpi;
        Band::GetBandInfo(&info);
        EXPECT_EQ(info.minSize.x, c.width) << c.dpi;
        EXPECT_EQ(info.minSize.y, c.height) << c.dpi;
    }
}

}  // namespace
}  // namespace velmora::toolbar
