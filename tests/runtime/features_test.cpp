// The feature test: whole tokens, case-sensitive, every occurrence tried, the
// variant list consulted after the application list.
#include <gtest/gtest.h>

#include "runtime/core_state.h"
#include "runtime/features.h"

namespace mirvo::runtime {
namespace {

// One feature list, the name searched for in it, and whether list_has_token should find it.
struct TokenCase {
    const char* list;
    const char* name;
    bool expected;
};

// Comma, semicolon and space end a token, but '|' does not. Matching is case-sensitive, a longer
// token never matches its prefix, and an empty list or an empty name never matches.
TEST(HasFeature, WholeTokenBoundaries) {
    const TokenCase cases[] = {
        {"AUTOSCALE", "AUTOSCALE", true},
        {"AUTOSCALE_RETAIN_ASPECT_RATIO", "AUTOSCALE", false},
        {"AUTOSCALE_RETAIN_ASPECT_RATIO,AUTOSCALE", "AUTOSCALE", true},  // second occurrence
        {"X_AUTOSCALE", "AUTOSCALE", false},
        {"A,AUTOSCALE;B", "AUTOSCALE", true},
        {"A;AUTOSCALE B", "AUTOSCALE", true},
        {" AUTOSCALE ", "AUTOSCALE", true},
        {"A|AUTOSCALE", "AUTOSCALE", false},
        {"autoscale", "AUTOSCALE", false},
        {"", "AUTOSCALE", false},
        {"AUTOSCALE", "", false},
    };
    for (const TokenCase& c : cases)
        EXPECT_EQ(list_has_token(c.list, c.name), c.expected) << c.list << " / " << c.name;
}

TEST(HasFeature, ApplicationListThenVariantListAndMissingListsNeverMatch) {
    // The core state is global, so it is reset before and after the test. Each list only counts
    // once its has_ flag is set alongside its text.
    reset_core_state();
    EXPECT_FALSE(HasFeature("SHOW_FPS"));
    core().features = "SHOW_FPS";
    core().has_features = true;
    EXPECT_TRUE(HasFeature("SHOW_FPS"));
    core().variant_features = "RENDER_STEREO";
    core().has_variant_features = true;
    EXPECT_TRUE(HasFeature("RENDER_STEREO"));
    EXPECT_FALSE(HasFeature("HIDE_CURSOR"));
    reset_core_state();
}

}  // namespace
}  // namespace mirvo::runtime
