// The band's answers in odd orders, created by ProgID in this process as the browser creates it.
#include "shared/win32/WinInclude.h"

#include <gtest/gtest.h>
#include <shlobj.h>
#include <wrl/client.h>

#include "Osprybar.h"
#include "StoreText.h"
#include "ToolbarHarness.h"

namespace velmora::toolbartest {
namespace {

using Microsoft::WRL::ComPtr;

// A site that offers nothing beyond IUnknown.
class EmptySite final : public IUnknown {
  public:
    // Only IID_IUnknown is offered; every other request, IOleWindow included, gets E_NOINTERFACE,
    // which the site tests rely on.
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) return E_POINTER;
        *object = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown)) return E_NOINTERFACE;
        *object = this;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references; }
    // Nothing is freed; the count only lets a test check that the band gave back every reference,
    // leaving 1.
    STDMETHODIMP_(ULONG) Release() override { return --references; }  // lives on the test's stack
    ULONG references = 1;
};

class BandTest : public ::testing::Test {
  protected:
    // An ASSERT failure here ends SetUp, and the test body does not run.
    void SetUp() override {
        CLSID clsid{};
        ASSERT_EQ(CLSIDFromProgID(L"Velmora.Bar", &clsid), S_OK);
        ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&band)), S_OK);
        ASSERT_EQ(band.As(&withSite), S_OK);
        ASSERT_EQ(band.As(&input), S_OK);
    }

    // Built before SetUp runs; it sets Startup to "Manual" for the test and restores the earlier
    // value afterwards.
    winetest::ScopedStoreText noStartUpEngine{"Software\\Velmora\\Settings", "Startup", "Manual"};
    ComPtr<IDeskBand> band;
    ComPtr<IObjectWithSite> withSite;
    ComPtr<IInputObject> input;
};

TEST_F(BandTest, AnswersBeforeAnySite) {
    // A nonzero start value shows that GetWindow actually writes null rather than leaving the
    // output alone.
    HWND window = reinterpret_cast<HWND>(1);
    EXPECT_EQ(band->GetWindow(&window), S_OK);
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(input->HasFocusIO(), S_FALSE);
    ComPtr<IUnknown> site;
    EXPECT_EQ(withSite->GetSite(IID_PPV_ARGS(&site)), E_FAIL);
    EXPECT_EQ(site, nullptr);
    EXPECT_EQ(band->ContextSensitiveHelp(TRUE), E_NOTIMPL);
    EXPECT_EQ(band->ResizeBorderDW(nullptr, nullptr, FALSE), E_NOTIMPL);
    MSG message{};
    EXPECT_EQ(input->TranslateAcceleratorIO(&message), S_FALSE);

    ComPtr<IPersistStream> persist;
    ASSERT_EQ(band.As(&persist), S_OK);
    CLSID clsid{};
    EXPECT_EQ(persist->GetClassID(&clsid), S_OK);
    EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_Bar));
    EXPECT_EQ(persist->IsDirty(), E_NOTIMPL);
    EXPECT_EQ(persist->GetSizeMax(nullptr), E_NOTIMPL);
    EXPECT_EQ(persist->Load(nullptr), S_OK);
    EXPECT_EQ(persist->Save(nullptr, TRUE), S_OK);

    ComPtr<IOleControlSite> controlSite;
    ASSERT_EQ(band.As(&controlSite), S_OK);
    // Same idea: a nonzero start value proves the null was written.
    IDispatch* extended = reinterpret_cast<IDispatch*>(1);
    EXPECT_EQ(controlSite->GetExtendedControl(&extended), S_OK);
    EXPECT_EQ(extended, nullptr);

    ComPtr<_IInputObjectCallback> callback;
    ASSERT_EQ(band.As(&callback), S_OK);
    VARIANT_BOOL hasFocus = VARIANT_FALSE;
    EXPECT_EQ(callback->HasFocus(&hasFocus), S_OK);
    EXPECT_EQ(hasFocus, VARIANT_TRUE);  // true exactly while the band does not hold the focus
}

TEST_F(BandTest, BandInfoWritesEveryMaskedFieldAndLeavesTheBackground) {
    // A null info pointer is answered with S_OK.
    EXPECT_EQ(band->GetBandInfo(0, 0, nullptr), S_OK);
    DESKBANDINFO info{};
    info.dwMask = DBIM_MINSIZE | DBIM_MAXSIZE | DBIM_INTEGRAL | DBIM_ACTUAL | DBIM_TITLE | DBIM_MODEFLAGS |
                  DBIM_BKCOLOR;
    // The background colour is preset and DBIM_BKCOLOR is in the mask; the last check shows it
    // comes back unchanged.
    info.crBkgnd = RGB(1, 2, 3);
    // Preset mode flags and title show that the band overwrites them, with DBIMF_NORMAL and an
    // empty title.
    info.dwModeFlags = 0xFF;
    lstrcpyW(info.wszTitle, L"old");
    ASSERT_EQ(band->GetBandInfo(7, DBIF_VIEWMODE_NORMAL, &info), S_OK);
    EXPECT_EQ(info.ptMinSize.x, 10);
    EXPECT_EQ(info.ptMinSize.y, 22);
    EXPECT_EQ(info.ptMaxSize.x, -1);
    EXPECT_EQ(info.ptMaxSize.y, -1);
    EXPECT_EQ(info.ptIntegral.x, 1);
    EXPECT_EQ(info.ptIntegral.y, 1);
    EXPECT_EQ(info.ptActual.x, 0);
    EXPECT_EQ(info.ptActual.y, 0);
    EXPECT_EQ(info.wszTitle[0], L'\0');
    EXPECT_EQ(info.dwModeFlags, static_cast<DWORD>(DBIMF_NORMAL));
    EXPECT_EQ(info.crBkgnd, RGB(1, 2, 3));
}

TEST_F(BandTest, ASiteWithNoServicesGetsAWorkingWindowThatStaysTopLevel) {
    EmptySite site;
    // A site offering only IUnknown is accepted.
    ASSERT_EQ(withSite->SetSite(&site), S_OK);
    HWND window = reinterpret_cast<HWND>(1);
    EXPECT_EQ(band->GetWindow(&window), S_OK);
    EXPECT_EQ(window, nullptr);  // no IOleWindow: never parented
    // Found by class name though GetWindow gave null, so the band still created its window.
    HWND toolbarWindow = FindWindowW(L"VelmoraBand", nullptr);
    ASSERT_NE(toolbarWindow, nullptr);
    EXPECT_EQ(GetParent(toolbarWindow), nullptr);
    EXPECT_EQ(band->ShowDW(TRUE), S_OK);
    // ShowDW answers S_OK, yet the unparented window stays hidden.
    EXPECT_FALSE(IsWindowVisible(toolbarWindow));
    ComPtr<IUnknown> back;
    EXPECT_EQ(withSite->GetSite(IID_PPV_ARGS(&back)), S_OK);
    // ReleaseAndGetAddressOf releases the earlier reference first, so the site's count does not
    // keep growing.
    EXPECT_EQ(withSite->GetSite(IID_PPV_ARGS(back.ReleaseAndGetAddressOf())), S_OK);
    ComPtr<IOleWindow> notOffered;
    // Asking for an interface the site lacks passes the site's E_NOINTERFACE back.
    EXPECT_EQ(withSite->GetSite(IID_PPV_ARGS(&notOffered)), E_NOINTERFACE);
    // Released here so that the final count reflects only what the band holds.
    back.Reset();

    EXPECT_EQ(band->CloseDW(0), S_OK);
    EXPECT_FALSE(IsWindow(toolbarWindow));
    EXPECT_EQ(withSite->SetSite(nullptr), S_OK);  // after CloseDW: only the browser reference goes
    // After CloseDW and SetSite(nullptr), no window of the band's class remains.
    EXPECT_EQ(FindWindowW(L"VelmoraBand", nullptr), nullptr);
    EXPECT_EQ(site.references, 1u);  // the band let go of the site
}

TEST_F(BandTest, ReleasingWithoutClosingTakesTheWindowAlong) {
    EmptySite site;
    ASSERT_EQ(withSite->SetSite(&site), S_OK);
    ASSERT_NE(FindWindowW(L"VelmoraBand", nullptr), nullptr);
    // Releasing every interface pointer drops the test's last references to the band; the check
    // below expects the window gone and the site released without CloseDW or SetSite(nullptr).
    withSite.Reset();
    input.Reset();
    band.Reset();
    EXPECT_EQ(FindWindowW(L"VelmoraBand", nullptr), nullptr);
    EXPECT_EQ(site.references, 1u);
}

}  // namespace
}  // namespace velmora::toolbartest
