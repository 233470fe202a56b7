// Time slots: GetTime across the 32-bit wrap of the clock, sleeping through the
// host, and the local date.
#include <gtest/gtest.h>

#include "core_harness.h"

namespace mirvo::test {
namespace {

TEST(Time, GetTimeCountsAcrossTheClockWrap) {
    CoreHarness harness;
    harness.host.set_time_ms(0xFFFFFF00u);  // 256 ms before the clock wraps
    harness.host.set_read_step_us(0);
    harness.frames = 1;
    uint32_t before = 0, after = 0;
    harness.on_init = [&] {
        harness.program()->frame_ms = 0;  // the clock only moves when sleeping
        before = harness.mv()->GetTime();
        harness.mv()->Sleep(1000);  // crosses 2^32 on the host clock
        after = harness.mv()->GetTime();
        return true;
    };
    ASSERT_EQ(harness.run(), 0);
    EXPECT_LT(before, 100u);
    EXPECT_EQ(after - before, 1000u);
}

TEST(Time, LocalDateTimeHasFullYearAndOneBasedMonth) {
    CoreHarness harness;
    harness.frames = 1;
    harness.host.set_epoch_seconds(1767323045);  // 2026-01-02 03:04:05 UTC; the harness runs in UTC
    LocalDateTime now{};
    int32_t epoch = 0;
    harness.on_init = [&] {
        now = harness.mv()->GetLocalDateTime();
        epoch = harness.mv()->GetEpochTime();
        return true;
    };
    ASSERT_EQ(harness.run(), 0);
    EXPECT_EQ(now.year, 2026);
    EXPECT_EQ(now.month, 1);
    EXPECT_EQ(now.day, 2);
    EXPECT_EQ(now.hour, 3);
    EXPECT_EQ(now.minute, 4);
    EXPECT_EQ(now.second, 5);
    EXPECT_EQ(epoch, 1767323045);
}

}  // namespace
}  // namespace mirvo::test
