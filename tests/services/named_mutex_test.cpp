// Named mutexes: identity by exact name, new records for empty names, recursion.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "core_harness.h"

namespace mirvo::test {
namespace {

// Runs the core for one frame and calls `body` from the program's init.
void in_running_core(const std::function<void(MirvoInterface*)>& body) {
    CoreHarness harness;
    harness.frames = 1;
    harness.on_init = [&] {
        body(harness.mv());
        return true;
    };
    ASSERT_EQ(harness.run(), 0);
}

TEST(NamedMutex, SameNameGivesSameRecordAndLogsCreationOnce) {
    CoreHarness harness;
    harness.frames = 1;
    harness.on_init = [&] {
        MirvoInterface* mv = harness.mv();
        Mutex* first = mv->GetMutex("level");
        EXPECT_EQ(mv->GetMutex("level"), first);
        EXPECT_NE(mv->GetMutex("Level"), first) << "names are compared case-sensitively";
        return true;
    };
    ASSERT_EQ(harness.run(), 0);
    auto texts = harness.log_texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Created Mutex 'level'.."), 1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Created Mutex 'Level'.."), 1);
}

TEST(NamedMutex, NullOrEmptyNameAlwaysCreatesANewMutex) {
    in_running_core([](MirvoInterface* mv) {
        Mutex* a = mv->GetMutex(nullptr);
        Mutex* b = mv->GetMutex(nullptr);
        Mutex* c = mv->GetMutex("");
        Mutex* d = mv->GetMutex("");
        EXPECT_NE(a, b);
        EXPECT_NE(c, d);
        EXPECT_NE(a, c);
    });
}

TEST(NamedMutex, DestroyedNameIsCreatedAfresh) {
    in_running_core([](MirvoInterface* mv) {
        Mutex* first = mv->GetMutex("save");
        mv->DestroyMutex(first);
        Mutex* second = mv->GetMutex("save");
        EXPECT_EQ(mv->GetMutex("save"), second);
    });
}

TEST(NamedMutex, IsRecursiveAndReleasedAfterAsManyUnlocks) {
    in_running_core([](MirvoInterface* mv) {
        Mutex* mutex = mv->GetMutex("shared");
        mv->LockMutex(mutex);
        mv->LockMutex(mutex);  // the holder may enter again
        mv->UnlockMutex(mutex);
        mv->UnlockMutex(mutex);
        std::thread other([&] {
            mv->LockMutex(mutex);  // would hang if an entry were left over
            mv->UnlockMutex(mutex);
        });
        other.join();
        mv->LockMutex(nullptr);  // null is ignored
        mv->UnlockMutex(nullptr);
    });
}

}  // namespace
}  // namespace mirvo::test
