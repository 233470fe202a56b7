// The drawing front end's golden scenes, one list for every renderer that draws
// them: ri_soft's pictures are the golden images, ri_gl's are compared with them
// within a tolerance.
#pragma once

#include <vector>

#include "golden_scene.h"

namespace mirvo::test::golden {

struct GoldenScene {
    const char* name;    // the test's name
    const char* golden;  // tests/render/golden/<golden>.png; null: checked by probes alone
    // Runs the scene on the renderer, checks its probe pixels, and returns the
    // presented frame.
    Image (*draw)(const SceneRenderer& renderer);
};

const std::vector<GoldenScene>& golden_scenes();

}  // namespace mirvo::test::golden
