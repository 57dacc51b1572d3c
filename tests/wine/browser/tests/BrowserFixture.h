#pragma once
// What the browser suite shares: an apartment for the test thread, the test band's log, late-bound
// property access and a few window reads.
#include "shared/win32/WinInclude.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BrowserHost.h"
#include "TestBandIds.h"

namespace velmora::browser::test {

// The test band's calls, one entry per call ("<band>:<call>").
std::vector<std::wstring> BandLog();
void ClearBandLog();
long BandObjects();
// The entries of one band, without the "<band>:" prefix.
std::vector<std::wstring> CallsOf(const std::vector<std::wstring>& log, int band);
// The numbers of the bands created, in the order of their creation.
std::vector<int> BandNumbers(const std::vector<std::wstring>& log);
// The entries that start with prefix, in order.
std::vector<std::wstring> Matching(const std::vector<std::wstring>& log, const std::wstring& prefix);

// Late-bound reads and writes, as a script (or the toolbar) does them.
HRESULT GetProperty(IDispatch* object, const wchar_t* name, VARIANT& result);
HRESULT PutProperty(IDispatch* object, const wchar_t* name, const VARIANT& value);
HRESULT CallMethod(IDispatch* object, const wchar_t* name, const VARIANT& argument, VARIANT& result);
ComPtr<IDispatch> ObjectProperty(IDispatch* object, const wchar_t* name);
ComPtr<IDispatch> Item(IDispatch* collection, long index);
std::wstring TextOf(const VARIANT& value);

std::wstring StatusBarText(HWND statusBar);
std::wstring WindowText(HWND window);

HostOptions TestBandOptions();

class BrowserTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Opens a window (with the test band unless told otherwise) on this thread; null when it does not open.
    BrowserWindow* Open(const std::wstring& url, HostOptions options = TestBandOptions());
};

}  // namespace velmora::browser::test
