// The toolbar suite runs on an apartment thread, as the browser's windows do.
#include "shared/win32/WinInclude.h"

#include <gtest/gtest.h>
#include <ole2.h>

#include "CrashReport.h"

int main(int argc, char** argv) {
    velmora::winetest::InstallCrashReport();
    ::testing::InitGoogleTest(&argc, argv);
    if (FAILED(OleInitialize(nullptr))) return 2;
    const int result = RUN_ALL_TESTS();
    OleUninitialize();
    return result;
}
