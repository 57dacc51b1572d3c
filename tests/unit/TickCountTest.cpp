#include <gtest/gtest.h>

#include "shared/TickCount.h"

namespace velmora {
namespace {

TEST(WidenTickCount, CountsEachWrapOfTheThirtyTwoBitCountAndNothingElse) {
    constexpr uint64_t kWrap = uint64_t{1} << 32;
    struct Case {
        const char* what;
        uint64_t last;
        uint32_t now;
        uint64_t widened;
    } cases[] = {
        {"first reading", 0, 5, 5},
        {"same count again", 5, 5, 5},
        {"count moved on", 5, 900, 900},
        {"just before the wrap", 0xFFFFFF00u, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {"wrapped", 0xFFFFFFF0u, 0x10, kWrap + 0x10},
        {"wrapped onto zero", 0xFFFFFFFFu, 0, kWrap},
        {"after one wrap, moved on", kWrap + 0x10, 0x20, kWrap + 0x20},
        {"second wrap", kWrap + 0xFFFFFFF0u, 3, 2 * kWrap + 3},
        {"far past many wraps", 7 * kWrap + 100, 50, 8 * kWrap + 50},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WidenTickCount(c.last, c.now), c.widened) << c.what;
    }
}

}  // namespace
}  // namespace velmora
