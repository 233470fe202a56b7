// The console panel as the scripted renderer receives it: its size as it slides
// with the fade over virtual time, the scroll limits, and the highlight of a filter.
#include "console/console_view.h"

#include <cmath>
#include <numbers>
#include <optional>

#include "console/overlay_draw.h"
#include "console_run.h"
#include "render/draw_state.h"

namespace mirvo::test {
namespace {

// Bounds of one drawn quad plus the packed colour of its first vertex; the tests read the top byte
// of `colour` as alpha and the low 24 bits as the colour.
struct Rect {
    float x, y, width, height;
    uint32_t colour;
};

// Every quad drawn, as rectangles with the colour of their first corner.
std::vector<Rect> drawn_rects(const std::vector<ScriptedRenderer::Draw>& draws) {
    // Each draw's vertices are taken four at a time as one quad; a tail of fewer than four
    // vertices is skipped by the `q + 3 < size` bound.
    std::vector<Rect> rects;
    for (const ScriptedRenderer::Draw& draw : draws) {
        for (size_t q = 0; q + 3 < draw.vertices.size(); q += 4) {
            // Bounds start at the first corner and grow by min/max over all four corners, so the
            // vertex order inside the quad does not matter.
            float left = draw.vertices[q].x, right = left, top = draw.vertices[q].y, bottom = top;
            for (size_t i = q; i < q + 4; ++i) {
                left = std::min(left, draw.vertices[i].x);
                right = std::max(right, draw.vertices[i].x);
                top = std::min(top, draw.vertices[i].y);
                bottom = std::max(bottom, draw.vertices[i].y);
            }
            rects.push_back({left, top, right - left, bottom - top, draw.vertices[q].colour});
        }
    }
    return rects;
}

// The panel: the quad across the whole width from the top in the panel's colour.
std::optional<Rect> panel_of(const std::vector<ScriptedRenderer::Draw>& draws, float width) {
    // Alpha is masked off because it changes with the fade; only the three colour bytes identify
    // the panel.
    const uint32_t rgb = render::pack_colour(0.2f, 0.3f, 0.5f, 0.0f) & 0x00FFFFFF;
    // The first quad at the origin spanning exactly `width` in that colour is taken as the panel.
    for (const Rect& rect : drawn_rects(draws))
        if (rect.x == 0.0f && rect.y == 0.0f && rect.width == width &&
            (rect.colour & 0x00FFFFFF) == rgb)
            return rect;
    // No panel was drawn, which is expected only when the console is fully up.
    return std::nullopt;
}

TEST(ConsoleView, ThePanelSlidesDownAndUpOverAQuarterOfASecond) {
    ConsoleRun run;
    struct Sample {
        float fade;
        uint64_t time_us;
        std::optional<Rect> panel;
    };
    std::vector<Sample> opening;
    std::vector<Sample> closing;
    std::vector<std::function<void()>> script;
    // Records the fade, the virtual time and the panel, then clears the draws, so the next sample
    // sees only the frames drawn after this one.
    auto sample = [&](std::vector<Sample>& into) {
        into.push_back(
            {run.console().fade, run.harness.host.time_us(), panel_of(run.renderer.draws, 640.0f)});
        run.renderer.draws.clear();
    };
    // The toggle is queued in this step and handled before the next one, so this first sample
    // still shows the state before the slide.
    script.push_back([&] {
        run.type(kToggle);
        sample(opening);
    });
    // 45 more frames must be enough to finish the slide, or `first_at` below finds no fade of 1.0.
    for (int i = 0; i < 45; ++i) script.push_back([&] { sample(opening); });
    script.push_back([&] {
        run.type(kToggle);
        sample(closing);
    });
    for (int i = 0; i < 45; ++i) script.push_back([&] { sample(closing); });
    run.steps(script);

    // Each frame's panel is as tall as the fade it was drawn with says.
    for (const auto* samples : {&opening, &closing}) {
        // Starts at 1 because the first sample's draws include everything drawn before it.
        for (size_t i = 1; i < samples->size(); ++i) {
            const Sample& s = (*samples)[i];
            // The height eases in with a sine; for example fade 0.5 gives f ≈ 0.7071, a height of
            // about 271.5, and an alpha of trunc(0.6 × 0.7071 × 255 + 0.5) = 108.
            const float f = std::sin(s.fade * std::numbers::pi_v<float> * 0.5f);
            if (s.fade <= 0.0f) {
                EXPECT_FALSE(s.panel.has_value()) << "a console fully up draws nothing";
                continue;
            }
            ASSERT_TRUE(s.panel.has_value()) << "fade " << s.fade;
            EXPECT_NEAR(s.panel->height, 384.0f * f, 1e-3f) << "fade " << s.fade;
            EXPECT_NEAR(static_cast<float>(s.panel->colour >> 24),
                        std::trunc(0.6f * f * 255.0f + 0.5f), 1.0f);
        }
    }
    // Gives the time of the first sample whose fade is exactly `fade`; 0 if none, which makes the
    // subtraction wrap and fail the upper bounds.
    auto first_at = [](const std::vector<Sample>& samples, float fade) {
        for (const Sample& s : samples)
            if (s.fade == fade) return s.time_us;
        return uint64_t{0};
    };
    // Measured from the toggle frame, so the slide must take at least a quarter second and finish
    // within 30 ms after it.
    const uint64_t down_after = first_at(opening, 1.0f) - opening.front().time_us;
    const uint64_t up_after = first_at(closing, 0.0f) - closing.front().time_us;
    EXPECT_GE(down_after, 250000u);
    EXPECT_LE(down_after, 280000u);
    EXPECT_GE(up_after, 250000u);
    EXPECT_LE(up_after, 280000u);
    // Two frames in, the fade is already above zero but small.
    EXPECT_GT(opening[2].fade, 0.0f);
    EXPECT_LT(opening[2].fade, 0.2f) << "it slides rather than jumps";
}

TEST(ConsoleView, ScrollingStaysBetweenTheNewestLineAndAFullPanelOfTheOldest) {
    ConsoleRun run;
    std::vector<int32_t> scrolls;
    int32_t lines_on_panel = 0;
    std::vector<std::function<void()>> script;
    auto wait = [&](int frames) {
        for (int i = 0; i < frames; ++i) script.push_back([] {});
    };
    // Queues the action, one idle frame, then a read of the scroll, so the queued input has been
    // handled before the scroll is read.
    auto act_then_look = [&](std::function<void()> act) {
        script.push_back(std::move(act));
        wait(1);
        script.push_back([&] { scrolls.push_back(run.console().scroll); });
    };
    script.push_back([&] {
        // The filter typed after the toggle matches exactly these 30 printed lines.
        for (int i = 0; i < 30; ++i) run.harness.mv()->Print("scroll line %d", i);
        // The filter lists exactly those 30 lines.
        run.type(std::string(kToggle) + "scroll line");
        // Whole lines that fit on the panel: its 384 pixels less one line and 2 pixels, divided by
        // the line height; a 16-pixel line would give 366 / 16 = 22.
        lines_on_panel = (384 - console::line_height(console::console_font()) - 2) /
                         console::line_height(console::console_font());
    });
    wait(40);  // fully down
    // Ten page-ups overshoot, so the scroll must stop at `most`.
    act_then_look([&] {
        for (int i = 0; i < 10; ++i) run.key(MV_KEY_PAGE_UP);
    });
    // A wheel delta of −360 is three notches and moves three lines toward the newest.
    act_then_look([&] { run.wheel(-3 * 120); });
    // Ten page-downs overshoot the other way and must stop at 0.
    act_then_look([&] {
        for (int i = 0; i < 10; ++i) run.key(MV_KEY_PAGE_DOWN);
    });
    act_then_look([&] { run.wheel(2 * 120); });
    // The pointer held on the track picks the scroll by its height.
    act_then_look([&] {
        // Button state 2 holds the left button; x = 630 is near the right edge, on the track.
        run.harness.mv()->SetInputState(MV_MOUSE_BUTTON_LEFT, 2);
        run.harness.mv()->SetInputState(MV_MOUSE_X, 630);
        run.harness.mv()->SetInputState(MV_MOUSE_Y, 300);
    });
    run.steps(script);

    // With the 22 lines of the example above, this is 30 − 22 = 8.
    const int32_t most = 30 - lines_on_panel;
    ASSERT_GT(most, 5);
    const auto visible =
        static_cast<float>(384 - console::line_height(console::console_font()) - 2);
    // The scroll is the pointer's distance from the bottom of the visible area as a share of all
    // 30 lines; in the example, (1 − 300 / 366) × 30 ≈ 5.4, truncated to 5 and capped at `most`.
    const int32_t pointer_scroll =
        std::min(most, static_cast<int32_t>((1.0f - 300.0f / visible) * 30.0f));
    EXPECT_EQ(scrolls, (std::vector<int32_t>{most, most - 3, 0, 2, pointer_scroll}));
}

TEST(ConsoleView, AFilterIsHighlightedWhereverItOccursAndBarsShowAsTyped) {
    struct Case {
        std::string text;
        std::string filter;
        std::string shown;
    };
    // Each match is wrapped in the two colour codes, and every bar of the text is doubled, also
    // inside a match and also with an empty filter.
    const Case cases[] = {
        {"load foo, save foo", "foo", "load |#1199ff|foo|#ffffff|, save |#1199ff|foo|#ffffff|"},
        {"a|b", "", "a||b"},
        {"x|y|", "|y", "x|#1199ff|||y|#ffffff|||"},
        {"nothing here", "zz", "nothing here"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(console::highlighted(c.text, c.filter), c.shown) << c.text;

    // A 600-character line is cut to 511 characters.
    const std::string long_line = std::string(600, 'a');
    EXPECT_EQ(console::highlighted(long_line, "").size(), 511u);
    const std::string shown =
        console::highlighted(std::string(300, 'b') + "aa" + std::string(300, '|'), "aa");
    const std::string start = std::string(300, 'b') + "|#1199ff|aa|#ffffff|";
    ASSERT_EQ(shown.substr(0, start.size()), start);
    const std::string rest = shown.substr(start.size());
    EXPECT_EQ(rest, std::string(rest.size(), '|'));
    EXPECT_EQ(rest.size() % 2, 0u) << "no half of an escaped bar left at the end";
    EXPECT_GE(shown.size(), 510u);
    EXPECT_LE(shown.size(), 511u);
}

}  // namespace
}  // namespace mirvo::test
