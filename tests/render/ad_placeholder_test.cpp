// The advertisement placeholder the frame draws in developer mode: a green box with
// a white frame where the program asked for it, and a full-screen one that a press
// of the left button dismisses.
#include <algorithm>
#include <optional>
#include <string>

#include "draw_fixture.h"

namespace mirvo::test {
namespace {

struct Box {
    float left, top, right, bottom;
    bool operator==(const Box&) const = default;
};

// The bounds of every vertex drawn in one colour (bytes red, green, blue, alpha).
std::optional<Box> bounds_in(const std::vector<ScriptedRenderer::Draw>& draws, const std::vector<int>& colour) {
    std::optional<Box> box;
    for (const auto& draw : draws) {
        for (uint16_t index : draw.indices) {
            const Vertex& v = draw.vertices.at(index);
            if (colour_bytes(v) != colour) continue;
            if (!box) box = Box{v.x, v.y, v.x, v.y};
            box->left = std::min(box->left, v.x);
            box->top = std::min(box->top, v.y);
            box->right = std::max(box->right, v.x);
            box->bottom = std::max(box->bottom, v.y);
        }
    }
    return box;
}

using Answer = std::optional<std::string>;

Answer answer_of(const char* text) { return text != nullptr ? Answer(text) : std::nullopt; }

const std::vector<int> kGreen = {0, 153, 0, 255};
const std::vector<int> kWhite = {255, 255, 255, 255};

TEST(AdPlaceholder, IsDrawnWhereAskedAndAFullScreenOneGoesOnAPress) {
    RenderRun run;
    std::vector<std::optional<Box>> green, white;
    std::vector<Answer> showing;
    auto command = [&](const char* name, const char* argument) {
        return answer_of(run.harness.mv()->ExtensionCommand(name, argument));
    };
    run.run([&](int frame) {
        MirvoInterface& mv = *run.harness.mv();
        // What the previous frame drew.
        green.push_back(bounds_in(run.renderer.draws, kGreen));
        white.push_back(bounds_in(run.renderer.draws, kWhite));
        run.renderer.draws.clear();
        switch (frame) {
            case 0:
                command("ADS_ShowAd", "10,20,200,50,Sale");
                break;
            case 1:
                mv.SetInputState(510, 3);  // a banner is only touched by a press
                break;
            case 2:
                command("ADS_ShowFullscreenAd", "Win");
                break;
            case 3:
                showing.push_back(command("ADS_IsShowingFullscreenAd", nullptr));
                mv.SetInputState(510, 0);
                command("ADS_ShowFullscreenAd", "Win");
                break;
            case 4:
                showing.push_back(command("ADS_IsShowingFullscreenAd", nullptr));
                break;
        }
        return frame < 5;
    });
    const Box banner{10, 20, 210, 70};
    const Box full{10, 10, 630, 470};
    ASSERT_EQ(green.size(), 6u);
    EXPECT_EQ(green[1], banner);
    EXPECT_EQ(white[1], banner);  // the frame runs along the box's edges
    EXPECT_EQ(green[2], banner);
    EXPECT_EQ(green[3], std::nullopt);  // shown and dismissed in the same frame
    EXPECT_EQ(green[5], full);
    EXPECT_EQ(showing, (std::vector<Answer>{std::nullopt, "YES"}));
}

}  // namespace
}  // namespace mirvo::test
