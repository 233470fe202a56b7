// The drawing front end end to end on the software renderer: each golden scene's
// frame equals its golden image in tests/render/golden/ byte for byte.
// MIRVO_UPDATE_GOLDEN=1 writes the pictures as the new golden images.
#include <gtest/gtest.h>

#include "golden_scene_list.h"

namespace mirvo::test::golden {
namespace {

class GoldenScenes : public ::testing::TestWithParam<GoldenScene> {};

TEST_P(GoldenScenes, DrawItsGoldenImage) {
    const GoldenScene& scene = GetParam();
    const Image image = scene.draw({"ri_soft", RI_SOFT_LIBRARY});
    if (scene.golden != nullptr) {
        EXPECT_TRUE(
            test::matches_golden(image, scene.golden, {MIRVO_GOLDEN_DIR, MIRVO_GOLDEN_OUTPUT_DIR}));
    }
}

INSTANTIATE_TEST_SUITE_P(Soft, GoldenScenes, ::testing::ValuesIn(golden_scenes()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mirvo::test::golden
