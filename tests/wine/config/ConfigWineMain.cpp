// The suite runs on one single-threaded apartment, as the configuration manager and its clients do.
#include "shared/win32/WinInclude.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "CrashReport.h"

int main(int argc, char** argv) {
    velmora::winetest::InstallCrashReport();
    testing::InitGoogleTest(&argc, argv);
    if (FAILED(OleInitialize(nullptr))) return 2;
    const int result = RUN_ALL_TESTS();
    std::fflush(stdout);
    std::fflush(stderr);
    // Servers this suite started may still hold references into it: end without waiting for them.
    ExitProcess(static_cast<UINT>(result));
}
