// The main of the Wine suites that need no apartment of their own: GoogleTest's, with the crash report
// installed first so that a crash fails the run at once instead of hanging it in the debugger.
#include <gtest/gtest.h>

#include "CrashReport.h"

int main(int argc, char** argv) {
    velmora::winetest::InstallCrashReport();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
