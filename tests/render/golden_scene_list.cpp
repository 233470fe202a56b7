// The drawing front end's scenes: each is drawn by the program through the
// interface table on the real core and a renderer library, and returns the presented
// frame for the caller to compare with its golden image in tests/render/golden/. A
// few pixels of each scene are also checked against values worked out here, so that
// a golden image cannot silently hold a wrong picture.
#include "golden_scene_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "golden_image.h"
#include "golden_scene.h"
#include "host/host.h"

namespace mirvo::test::golden {
namespace {

// Every scene except the sample game runs on a 160 x 120 program and window, and the probe
// coordinates below are chosen for that size.
constexpr int32_t kWidth = 160;
constexpr int32_t kHeight = 120;
// Single-precision pi; the turns passed to DrawBitmapRotated and placement are fractions of it.
constexpr float kPi = 3.14159265f;

// Opaque colours in 0xAARRGGBB, as argb packs them, so they compare directly with screenshot
// pixels.
constexpr uint32_t kWhite = argb(255, 255, 255, 255);
constexpr uint32_t kRed = argb(255, 255, 0, 0);
constexpr uint32_t kGreen = argb(255, 0, 255, 0);
constexpr uint32_t kBlue = argb(255, 0, 0, 255);
constexpr uint32_t kYellow = argb(255, 255, 255, 0);

// --- pixels the scenes are checked at ---------------------------------------------

struct Probe {
    // A float point rather than a pixel index, so that positions mapped through apply can be used
    // as they come; expect_probes floors it, so (12.7, 3.2) tests pixel (12, 3).
    float x, y;  // the pixel containing this point
    uint32_t colour;
    const char* what;
};

// Shift 0 is blue, 8 green, 16 red and 24 alpha, matching the argb layout.
int channel(uint32_t pixel, int shift) {
    return static_cast<int>((pixel >> shift) & 255);
}

// Eight upper-case hex digits plus the terminator fit easily in 16 bytes.
std::string hex(uint32_t colour) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", colour);
    return text;
}

// Colour channels within `tolerance` (8-bit rounding of the blend arithmetic);
// the screen is presented opaque, so alpha is not compared.
void expect_probes(const Image& image, const std::vector<Probe>& probes, int tolerance = 2) {
    // An empty image means the run already failed and recorded why, so the probes are skipped
    // rather than reported as a second failure.
    if (image.empty()) return;
    for (const Probe& probe : probes) {
        // Flooring, not truncation, sends a point such as -0.5 to -1, so a point left of the
        // screen fails the range check instead of testing column 0.
        const int32_t x = static_cast<int32_t>(std::floor(probe.x));
        const int32_t y = static_cast<int32_t>(std::floor(probe.y));
        // ASSERT in a void function returns from expect_probes, so probes after one off the screen
        // are not checked.
        ASSERT_TRUE(x >= 0 && y >= 0 && x < image.width && y < image.height) << probe.what;
        const uint32_t got = image.at(x, y);
        int largest = 0;
        // Only blue, green and red are compared; the largest difference of the three must be
        // within tolerance.
        for (int shift : {0, 8, 16})
            largest =
                std::max(largest, std::abs(channel(got, shift) - channel(probe.colour, shift)));
        EXPECT_LE(largest, tolerance) << probe.what << " at " << x << "," << y << ": expected "
                                      << hex(probe.colour) << ", got " << hex(got);
    }
}

// A colour as SetColor and SetAlpha pack it: each channel times 255, truncated.
uint32_t packed(float r, float g, float b, float a = 1.0f) {
    // Truncation, not rounding: 0.5 gives 127 and 0.25 gives 63, which is why the expected colours
    // built from this differ from a rounded 128 or 64.
    auto byte = [](float v) { return static_cast<uint32_t>(v * 255.0f); };
    return argb(byte(a), byte(r), byte(g), byte(b));
}

// Straight alpha blending of a colour over an opaque pixel, per channel.
uint32_t over(uint32_t c, uint32_t d) {
    // With green_half = argb(127, 0, 255, 0) over red: red (0*127 + 255*128)/255 = 128, green
    // (255*127)/255 = 127, blue 0; integer division truncates like the renderer's 8-bit arithmetic
    // is expected to.
    const int a = channel(c, 24);
    // The result is always opaque, since the destination is taken to be an opaque screen pixel.
    uint32_t out = 0xFF000000u;
    for (int shift : {0, 8, 16})
        out |= static_cast<uint32_t>((channel(c, shift) * a + channel(d, shift) * (255 - a)) / 255)
               << shift;
    return out;
}

// --- test bitmaps ----------------------------------------------------------------

// n x n: a white border, inside it red, green / blue, yellow quadrants.
std::vector<uint32_t> card(int32_t n) {
    // Row-major, n*n pixels; n is expected to be at least 3 so that a quadrant interior exists.
    std::vector<uint32_t> pixels(static_cast<size_t>(n) * n);
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x) {
            uint32_t& p = pixels[static_cast<size_t>(y) * n + x];
            // The border test comes first, so the outer ring is white even where a quadrant would
            // be; for n = 16 the interior quadrants are columns and rows 1..7 and 8..14.
            if (x == 0 || y == 0 || x == n - 1 || y == n - 1)
                p = kWhite;
            else if (y < n / 2)
                p = x < n / 2 ? kRed : kGreen;
            else
                p = x < n / 2 ? kBlue : kYellow;
        }
    return pixels;
}

// 15 x 9: thirds of red, green and blue columns under a white top row, so that
// the orientation and the centring of an odd size can be seen.
std::vector<uint32_t> odd_bitmap() {
    // Columns 0..4 red, 5..9 green, 10..14 blue; row 0 is white across all three, which shows
    // which way up the bitmap was drawn.
    std::vector<uint32_t> pixels(15 * 9);
    for (int32_t y = 0; y < 9; ++y)
        for (int32_t x = 0; x < 15; ++x)
            pixels[static_cast<size_t>(y) * 15 + x] =
                y == 0 ? kWhite : (x < 5 ? kRed : (x < 10 ? kGreen : kBlue));
    return pixels;
}

// 16 x 16 magenta disc: opaque inside, half transparent rim, transparent outside.
std::vector<uint32_t> disc() {
    std::vector<uint32_t> pixels(16 * 16);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            // 7.5 is the midpoint of indices 0..15, so the disc is symmetric about the bitmap's
            // centre.
            const float dx = static_cast<float>(x) - 7.5f, dy = static_cast<float>(y) - 7.5f;
            const float r = std::sqrt(dx * dx + dy * dy);
            // Colour channels stay magenta even where alpha is 0, so a renderer that ignored alpha
            // would show a magenta square rather than a disc.
            const uint32_t a = r < 5.5f ? 255 : (r < 7.5f ? 128 : 0);
            pixels[static_cast<size_t>(y) * 16 + x] = argb(a, 255, 0, 255);
        }
    return pixels;
}

// 16 x 8, white with two dark grey columns in the middle: drawn as a segment the
// columns run along it.
std::vector<uint32_t> rail() {
    std::vector<uint32_t> pixels(16 * 8);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 16; ++x)
            pixels[static_cast<size_t>(y) * 16 + x] =
                x == 7 || x == 8 ? argb(255, 64, 64, 64) : kWhite;
    return pixels;
}

// --- transforms --------------------------------------------------------------------

// T(x, y) x R(angle) x S(scale), rows first.
Matrix placement(float x, float y, float angle, float scale) {
    // Zero-initialised, row-major with column vectors: translation sits in elements 3 and 7, and
    // rows 2 and 3 are left as identity. placement(10, 40, 0, 3) maps (2, 3) to (16, 49).
    Matrix m{};
    const float c = std::cos(angle) * scale, s = std::sin(angle) * scale;
    m.m[0] = c;
    m.m[1] = -s;
    m.m[3] = x;
    m.m[4] = s;
    m.m[5] = c;
    m.m[7] = y;
    m.m[10] = 1;
    m.m[15] = 1;
    return m;
}

// r starts at zero and accumulates, so r = a * b; applied to a point, b acts first and then a,
// which is the order a stack of pushes is expected to compose in.
Matrix product(const Matrix& a, const Matrix& b) {
    Matrix r{};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            for (int k = 0; k < 4; ++k)
                r.m[row * 4 + column] += a.m[row * 4 + k] * b.m[k * 4 + column];
    return r;
}

struct Point {
    float x, y;
};

// Only x and y are mapped, with z taken as 0 and the bottom row assumed to be 0 0 0 1, which holds
// for every matrix placement and product build here.
Point apply(const Matrix& m, float x, float y) {
    return {m.m[0] * x + m.m[1] * y + m.m[3], m.m[4] * x + m.m[5] * y + m.m[7]};
}

// Element-wise with an absolute tolerance of 1e-4, enough for the float rounding of cos and sin
// products.
void expect_matrix_near(const Matrix& actual, const Matrix& expected, const char* what) {
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.m[i], expected.m[i], 1e-4f) << what << ", element " << i;
}

// --- scenes --------------------------------------------------------------------------

Image fill_rect_with_alpha(const SceneRenderer& renderer) {
    // run draws this scene twice, with and without developer mode, and checks both frames are
    // identical before these probes see the image.
    SceneRun scene(kWidth, kHeight, renderer);
    const Image image = scene.run([](MirvoInterface& mv, int) {
        mv.Clear(0x202020, 0, 0);
        mv.SetColor(1, 0, 0);
        mv.FillRect(10, 10, 60, 40);
        mv.SetColor(0, 0, 1);
        mv.FillRect(90, 10, 60, 40);
        mv.SetColor(0, 1, 0);
        mv.SetAlpha(0.5f);
        // The green bar spans x 40..120, y 30..70: over the right part of red (10..70), the
        // background gap, and the left part of blue (90..150).
        mv.FillRect(40, 30, 80, 40);  // across both, and the background between them
        mv.SetColor(1, 1, 1);
        mv.SetAlpha(0.25f);
        // The quarter-white band, x 10..150 and y 80..110, is the backdrop for the edge probes of
        // the fractional cyan square below.
        mv.FillRect(10, 80, 140, 30);
        // Nothing at alpha 0 or below; above 1 is opaque.
        mv.SetColor(1, 1, 0);
        // Both of these full-screen rects would cover every probe if drawn; the probe at (5, 115)
        // checks that alpha 0 and -1 draw nothing.
        mv.SetAlpha(0);
        mv.FillRect(0, 0, kWidth, kHeight);
        mv.SetAlpha(-1);
        mv.FillRect(0, 0, kWidth, kHeight);
        mv.SetAlpha(2);
        // Yellow at alpha 2 covers x 70..90, y 90..100, and must come out fully yellow at (75,
        // 95).
        mv.FillRect(70, 90, 20, 10);
        // Edges at fractions cover the pixels whose centres they contain; a centre on the
        // left or top edge is inside.
        mv.SetColor(0, 1, 1);
        // x 130.5..140.5 contains the centres 130.5..139.5, so columns 130..139; y 85.25..95.25
        // contains centres 85.5..94.5, so rows 85..94, while row 95's centre 95.5 lies below the
        // edge.
        mv.FillRect(130.5f, 85.25f, 10, 10);
    });
    const uint32_t background = argb(255, 0x20, 0x20, 0x20);
    // green_half is argb(127, 0, 255, 0) and white_quarter argb(63, 255, 255, 255); over the 0x20
    // background a quarter white gives (255*63 + 32*192)/255 = 87 per channel.
    const uint32_t green_half = packed(0, 1, 0, 0.5f);
    const uint32_t white_quarter = packed(1, 1, 1, 0.25f);
    // Each edge probe sits one pixel outside the cyan square, inside the quarter-white band, so a
    // square one pixel too large shows as cyan there.
    expect_probes(image, {
                             {5, 5, background, "background"},
                             {15, 15, kRed, "red"},
                             {145, 15, kBlue, "blue"},
                             {50, 40, over(green_half, kRed), "green at half alpha over red"},
                             {80, 40, over(green_half, background), "green over background"},
                             {110, 40, over(green_half, kBlue), "green over blue"},
                             {60, 60, over(green_half, background), "green below the bars"},
                             {20, 100, over(white_quarter, background), "white at a quarter"},
                             {75, 95, kYellow, "alpha above 1 is opaque"},
                             {5, 115, background, "alpha 0 and below draw nothing"},
                             {130, 85, argb(255, 0, 255, 255), "first covered pixel"},
                             {139, 94, argb(255, 0, 255, 255), "last covered pixel"},
                             {129, 90, over(white_quarter, background), "left of the edge"},
                             {130, 84, over(white_quarter, background), "above the edge"},
                             {140, 90, over(white_quarter, background), "right of the edge"},
                             {135, 95, over(white_quarter, background), "below the edge"},
                         });
    return image;
}

Image draw_bitmap(const SceneRenderer& renderer) {
    SceneRun scene(kWidth, kHeight, renderer);
    // The card covers x 10..25 at (10, 10); the probe at (26, 26) is the first pixel past it.
    Bitmap* tile = scene.add_bitmap("card", 16, 16, card(16));
    Bitmap* spot = scene.add_bitmap("disc", 16, 16, disc());
    // A second card kept only to be marked as loading; it is uploaded like the others, so its
    // texture exists on the device.
    Bitmap* loading = scene.add_bitmap("loading", 16, 16, card(16));
    const Image image = scene.run([&](MirvoInterface& mv, int) {
        mv.Clear(0x303040, 0, 0);
        mv.DrawBitmap(tile, 10, 10);
        mv.DrawBitmap(tile, 40.5f, 10.5f);  // half a pixel off: still sharp
        mv.SetColor(0.5f, 0.5f, 1);         // tinted
        // The colour set by SetColor multiplies the texture: the red quadrant becomes 255*0.5 =
        // 127 red, while blue stays 255 because the tint's blue is 1.
        mv.DrawBitmap(tile, 70, 10);
        mv.SetColor(1, 1, 1);
        // A white backing, x 95..155 and y 5..31, behind the half-alpha and alpha-0 cards so that
        // their effect is measured over a known colour.
        mv.FillRect(95, 5, 60, 26);
        mv.SetAlpha(0.5f);  // half transparent over white
        // Half red over white: red 255, green and blue (255*128)/255 = 128, as over(packed(1, 0,
        // 0, 0.5f), kWhite) computes.
        mv.DrawBitmap(tile, 100, 10);
        mv.SetAlpha(0);  // alpha 0 draws nothing
        mv.DrawBitmap(tile, 130, 10);
        mv.SetAlpha(1);
        // The disc's own alpha over stripes.
        for (int i = 0; i < 8; ++i) {
            // Even stripes are (0, 0.6, 1), odd ones (1, 0.6, 0); eight stripes of 8 cover x
            // 10..90, y 50..110.
            mv.SetColor(i % 2 ? 1.0f : 0.0f, 0.6f, i % 2 ? 0.0f : 1.0f);
            mv.FillRect(10 + 8.0f * i, 50, 8, 60);
        }
        mv.SetColor(1, 1, 1);
        // Colour back to white first so the discs show their own magenta and alpha untinted; they
        // sit at (14, 60), (28, 72), (42, 84) and (56, 96).
        for (int i = 0; i < 4; ++i) mv.DrawBitmap(spot, 14 + 14.0f * i, 60 + 12.0f * i);
        // Nothing for a bitmap that is not ready, even with its texture on the device.
        mv.DrawBitmap(nullptr, 100, 60);
        // The state is restored straight after the call, so the card is ready again for the next
        // frame's draw and for release at the end.
        loading->state = MV_BITMAP_LOADING;
        mv.DrawBitmap(loading, 100, 60);
        loading->state = MV_BITMAP_READY;
    });
    const uint32_t background = argb(255, 0x30, 0x30, 0x40);
    expect_probes(image, {
                             {10, 10, kWhite, "border corner"},
                             {12, 12, kRed, "top-left quadrant"},
                             {22, 12, kGreen, "top-right quadrant"},
                             {12, 22, kBlue, "bottom-left quadrant"},
                             {22, 22, kYellow, "bottom-right quadrant"},
                             {26, 26, background, "right of the bitmap"},
                             {74, 14, packed(0.5f, 0, 0), "tinted red"},
                             {74, 22, packed(0, 0, 1), "tinted blue"},
                             {104, 14, over(packed(1, 0, 0, 0.5f), kWhite), "half red over white"},
                             {135, 15, kWhite, "alpha 0: nothing"},
                             {7, 60, background, "left of the stripes"},
                             {105, 65, background, "a bitmap still loading"},
                         });
    return image;
}

Image draw_bitmap_rotated_centres_an_odd_size(const SceneRenderer& renderer) {
    SceneRun scene(kWidth, kHeight, renderer);
    Bitmap* odd = scene.add_bitmap("odd", 15, 9, odd_bitmap());
    const Image image = scene.run([&](MirvoInterface& mv, int) {
        mv.Clear(0x202830, 0, 0);
        // At scale 1 and no angle an odd size moves half a pixel up and left, onto whole
        // pixels: 15x9 centred on (30, 30) covers x 22..36, y 25..33.
        mv.DrawBitmapRotated(odd, 30, 30, 0, 1);
        // At scale 2 the 15 x 9 bitmap is 30 x 18, turned to 18 wide and 30 tall around (80, 30),
        // so roughly x 71..89 and y 15..45, where the quarter-turn probes sit.
        mv.DrawBitmapRotated(odd, 80, 30, kPi / 2, 2);
        mv.DrawBitmapRotated(odd, 130, 30, kPi / 4, 1.5f);
        // Scale 3 makes it 45 x 27, turned upside down around (40, 85): the white row ends at the
        // bottom and the red third on the right.
        mv.DrawBitmapRotated(odd, 40, 85, kPi, 3);
        mv.SetAlpha(0.5f);  // alpha does not stop a rotated bitmap
        mv.DrawBitmapRotated(odd, 115, 85, -0.3f, 2.5f);
    });
    const uint32_t background = argb(255, 0x20, 0x28, 0x30);
    // Tolerance 4 rather than 2 allows for sampling differences at rotated texel edges.
    expect_probes(image,
                  {
                      {22, 25, kWhite, "top-left texel"},
                      {22, 26, kRed, "left column"},
                      {36, 33, kBlue, "bottom-right texel"},
                      {21, 29, background, "left of it"},
                      {37, 29, background, "right of it"},
                      {29, 24, background, "above it"},
                      {29, 34, background, "below it"},
                      // Turned a quarter: the red third at the bottom, white on the right.
                      // Turned a quarter clockwise: red on top, the white row on the right.
                      {75, 20, kRed, "quarter turn: red on top"},
                      {75, 40, kBlue, "quarter turn: blue below"},
                      {87, 30, kWhite, "quarter turn: white on the right"},
                      // Half a turn at scale 3: 45x27 from (16, 70), red on the right.
                      {55, 80, kRed, "half turn: red on the right"},
                      {20, 80, kBlue, "half turn: blue on the left"},
                      {38, 95, kWhite, "half turn: white row at the bottom"},
                      {38, 98, background, "half turn: below the bitmap"},
                  },
                  4);
    return image;
}

Image draw_bitmap_segment_with_two_widths_and_edge_colours(const SceneRenderer& renderer) {
    SceneRun scene(kWidth, kHeight, renderer);
    Bitmap* bar = scene.add_bitmap("rail", 16, 8, rail());
    const Image image = scene.run([&](MirvoInterface& mv, int) {
        mv.Clear(0x182018, 0, 0);
        // 4 wide at the left end in red, 16 wide at the right end in blue.
        mv.DrawBitmapSegment(bar, 10, 20, 150, 20, 4, 16, 1, 0, 0, 1, 0, 0, 1, 1);
        // Yellow to a faint cyan, wide to narrow, on a slant.
        mv.DrawBitmapSegment(bar, 20, 100, 140, 50, 20, 6, 1, 1, 0, 1, 0, 1, 1, 0.3f);
        // Straight down, one colour.
        mv.DrawBitmapSegment(bar, 150, 60, 150, 115, 10, 10, 1, 1, 1, 1, 1, 1, 1, 1);
        mv.SetColor(1, 1, 1);
    });
    const uint32_t background = argb(255, 0x18, 0x20, 0x18);
    // Probe values follow linear interpolation along the length: at x 13, 3/140 of the way, red is
    // about 250 and blue 5; at x 145, 135/140 of the way, width is about 15.6 and red 10, blue
    // 245. Tolerance 12 absorbs rounding and the rail's grey centre columns are avoided.
    expect_probes(image,
                  {
                      {13, 19, argb(255, 250, 0, 5), "red end"},
                      {13, 23, background, "the red end is 4 wide"},
                      {145, 14, argb(255, 10, 0, 245), "blue end"},
                      {145, 25, argb(255, 10, 0, 245), "the blue end is 16 wide"},
                      {145, 29, background, "below the blue end"},
                      {152, 20, background, "past the blue end"},
                      {145, 90, kWhite, "vertical segment: left edge"},
                      {144, 90, background, "vertical segment is 10 wide"},
                      {154, 90, kWhite, "vertical segment: right edge"},
                      {155, 90, background, "right of the vertical segment"},
                      {146, 114, kWhite, "vertical segment: last row"},
                      {146, 115, background, "below the vertical segment"},
                  },
                  12);
    return image;
}

Image draw_bitmap_part(const SceneRenderer& renderer) {
    SceneRun scene(kWidth, kHeight, renderer);
    Bitmap* tile = scene.add_bitmap("card", 16, 16, card(16));
    const Image image = scene.run([&](MirvoInterface& mv, int) {
        mv.Clear(0x202020, 0, 0);
        // The arguments after the position are the part's left, top, right and bottom in texels;
        // 0,0..8,8 is the top-left 8 x 8, border included, drawn at x 10..17.
        mv.DrawBitmapPart(tile, 10, 10, 0, 0, 8, 8);
        // Texel column 8 is the first green one, not a border column, so the part's left edge at x
        // 30 is already green.
        mv.DrawBitmapPart(tile, 30, 10, 8, 0, 16, 8);
        mv.DrawBitmapPart(tile, 50, 10, 0, 8, 8, 16);
        mv.DrawBitmapPart(tile, 70, 10, 8, 8, 16, 16);
        // Texels 4..11: columns 4..7 are red or blue and 8..11 green or yellow, so on screen x
        // 100..103 and 104..107, with x 108 past the 8-pixel width.
        mv.DrawBitmapPart(tile, 100, 10, 4, 4, 12, 12);  // the middle: all four colours
        // The 12 x 4 texel part becomes 36 x 12 pixels at (10, 40); (15, 43) maps to texel (3, 7),
        // red, and (40, 50) to texel (12, 9), yellow.
        const Matrix three = placement(10, 40, 0, 3);    // a part scaled up
        mv.PushTransform(&three);
        // Drawn at (0, 0) so that its position comes entirely from the pushed matrix.
        mv.DrawBitmapPart(tile, 0, 0, 2, 6, 14, 10);
        mv.PopTransform();
    });
    const uint32_t background = argb(255, 0x20, 0x20, 0x20);
    expect_probes(image,
                  {
                      {10, 10, kWhite, "red part: its border corner"},
                      {14, 14, kRed, "red part"},
                      {18, 14, background, "red part is 8 wide"},
                      {34, 14, kGreen, "green part"},
                      {30, 14, kGreen, "green part starts inside the border"},
                      {37, 10, kWhite, "green part: top border"},
                      {54, 14, kBlue, "blue part"},
                      {74, 14, kYellow, "yellow part"},
                      {101, 11, kRed, "middle part: red"},
                      {106, 11, kGreen, "middle part: green"},
                      {101, 16, kBlue, "middle part: blue"},
                      {106, 16, kYellow, "middle part: yellow"},
                      {108, 12, background, "middle part is 8 wide"},
                      {15, 43, kRed, "scaled part: red"},
                      {40, 50, kYellow, "scaled part: yellow"},
                      {47, 50, background, "scaled part is 36 wide"},
                  },
                  4);
    return image;
}

Image draw_line_and_draw_line_vertices(const SceneRenderer& renderer) {
    SceneRun scene(kWidth, kHeight, renderer);
    Bitmap* tile = scene.add_bitmap("card", 16, 16, card(16));
    const Image image = scene.run([&](MirvoInterface& mv, int) {
        mv.Clear(0x101010, 0, 0);
        // The card covers x 140..155, y 100..115; the probe at (143, 112) is in its blue quadrant
        // and shows the lines did not overwrite it.
        mv.DrawBitmap(tile, 140, 100);  // a texture bound before the lines: they draw untextured
        mv.SetColor(1, 1, 1);
        // The probes show the first point included and the end excluded: pixels 10..149 on row 10,
        // one pixel thick.
        mv.DrawLine(10, 10, 150, 10);
        mv.SetColor(1, 0, 0);
        mv.DrawLine(10, 20, 10, 110);
        mv.SetColor(0, 1, 0);
        mv.DrawLine(20, 20, 150, 110);
        mv.SetColor(1, 1, 0);
        mv.SetAlpha(0.5f);
        mv.DrawLine(150, 20, 20, 110);
        mv.SetAlpha(1);
        // Colours from the caller's vertices, blended along the line.
        const Vertex two[2] = {{20, 115, 0.5f, 0xFF00FFFFu, 0, 0},
                               {140, 115, 0.5f, 0xFFFF00FFu, 0, 0}};
        mv.DrawLineVertices(two);
        // A square of lines under a rotation.
        const Matrix turn = placement(40, 60, kPi / 6, 1);
        mv.PushTransform(&turn);
        mv.SetColor(0.4f, 0.6f, 1);
        mv.DrawLine(-12, -12, 12, -12);
        mv.DrawLine(12, -12, 12, 12);
        mv.DrawLine(12, 12, -12, 12);
        mv.DrawLine(-12, 12, -12, -12);
        mv.PopTransform();
    });
    const uint32_t background = argb(255, 0x10, 0x10, 0x10);
    expect_probes(image,
                  {
                      {10, 10, kWhite, "first point included"},
                      {149, 10, kWhite, "last pixel before the end"},
                      {150, 10, background, "end point excluded"},
                      {80, 10, kWhite, "horizontal"},
                      {80, 9, background, "one pixel thick"},
                      {10, 60, kRed, "vertical"},
                      {21, 115, argb(255, 0, 255, 255), "vertex colours: cyan end"},
                      {139, 115, argb(255, 255, 0, 255), "vertex colours: magenta end"},
                      {80, 115, argb(255, 127, 127, 255), "vertex colours: the middle"},
                      {143, 112, kBlue, "the bitmap still draws"},
                  },
                  4);
    return image;
}

Image draw_triangles_with_vertex_colours(const SceneRenderer& renderer) {
    SceneRun scene(kWidth, kHeight, renderer);
    Bitmap* tile = scene.add_bitmap("card", 16, 16, card(16));
    const Image image = scene.run([&](MirvoInterface& mv, int) {
        mv.Clear(0x000000, 0, 0);
        // With no bitmap the triangle takes only vertex colours; its centroid (40, 48) gets a
        // third of each, 85 per channel.
        const Vertex triangle[3] = {{40, 8, 0.5f, 0xFFFF0000u, 0, 0},
                                    {6, 68, 0.5f, 0xFF00FF00u, 0, 0},
                                    {74, 68, 0.5f, 0xFF0000FFu, 0, 0}};
        const uint16_t one[3] = {0, 1, 2};
        mv.DrawTriangles(nullptr, triangle, 3, one, 3);
        // A quad of two triangles sharing two corners; the lower right fades out.
        const Vertex quad[4] = {{86, 8, 0.5f, 0xFFFFFFFFu, 0, 0},
                                {154, 8, 0.5f, 0xFFFF0000u, 0, 0},
                                {86, 68, 0.5f, 0xFF0000FFu, 0, 0},
                                {154, 68, 0.5f, 0x00000000u, 0, 0}};
        // Both triangles share corners 1 and 2, so the diagonal runs from the red corner to the
        // blue one; at its midpoint (120, 38) red and blue are half each, about 128.
        const uint16_t two[6] = {0, 1, 2, 1, 3, 2};
        mv.DrawTriangles(nullptr, quad, 4, two, 6);
        // The bitmap on two triangles, stretched to 64x40, tinted by its vertices.
        const Vertex card_corners[4] = {{8, 74, 0.5f, 0xFFFFFFFFu, 0, 0},
                                        {72, 74, 0.5f, 0xFFFFFFFFu, 1, 0},
                                        {8, 114, 0.5f, 0xFF8080FFu, 0, 1},
                                        {72, 114, 0.5f, 0xFF8080FFu, 1, 1}};
        mv.DrawTriangles(tile, card_corners, 4, two, 6);
        // A fan: six triangles around a white centre, the rim half transparent.
        Vertex fan[8];
        uint16_t fan_indices[18];
        fan[0] = {120, 94, 0.5f, 0xFFFFFFFFu, 0, 0};
        for (int i = 0; i <= 6; ++i) {
            const float a = 2 * kPi * static_cast<float>(i) / 6;
            // Rim colours alternate between orange and light blue, both at alpha 0x80.
            const uint32_t rim = i % 2 ? 0x80FF8000u : 0x8000C0FFu;
            fan[i + 1] = {120 + 22 * std::cos(a), 94 + 22 * std::sin(a), 0.5f, rim, 0, 0};
        }
        // Each triangle is the centre, rim point i+1 and rim point i+2, giving 18 indices for 6
        // triangles.
        for (int i = 0; i < 6; ++i) {
            fan_indices[3 * i] = 0;
            fan_indices[3 * i + 1] = static_cast<uint16_t>(i + 1);
            fan_indices[3 * i + 2] = static_cast<uint16_t>(i + 2);
        }
        mv.DrawTriangles(nullptr, fan, 8, fan_indices, 18);
    });
    // Tolerance 10 allows for interpolation rounding near corners and across the gradients.
    expect_probes(image,
                  {
                      {40, 10, argb(255, 240, 8, 8), "near the red corner"},
                      {8, 67, argb(255, 8, 240, 8), "near the green corner"},
                      {72, 67, argb(255, 8, 8, 240), "near the blue corner"},
                      {40, 48, argb(255, 85, 85, 85), "middle: equal parts"},
                      {5, 10, argb(255, 0, 0, 0), "outside"},
                      {87, 9, argb(255, 250, 250, 250), "quad: white corner"},
                      {120, 38, argb(255, 128, 0, 128), "quad: along the shared edge"},
                      // The tint runs from white at the top to (128, 128, 255) at the bottom.
                      {20, 84, argb(255, 222, 0, 0), "bitmap: red quadrant, a little tinted"},
                      {60, 104, argb(255, 158, 158, 0), "bitmap: yellow quadrant, more tinted"},
                  },
                  10);
    return image;
}

Image blend_modes_side_by_side(const SceneRenderer& renderer) {
    // One column a mode, over three bands: light grey, a blue-grey and black.
    const uint32_t bands[3] = {packed(0.8f, 0.8f, 0.8f), packed(0.2f, 0.4f, 0.6f),
                               argb(255, 0, 0, 0)};
    // Band tops; each band is 40 tall, the first two filled here and the third left black from
    // Clear.
    const float top[3] = {0, 40, 80};
    SceneRun scene(kWidth, kHeight, renderer);
    const Image image = scene.run([&](MirvoInterface& mv, int) {
        mv.Clear(0, 0, 0);
        mv.SetColor(0.8f, 0.8f, 0.8f);
        mv.FillRect(0, top[0], kWidth, 40);
        mv.SetColor(0.2f, 0.4f, 0.6f);
        mv.FillRect(0, top[1], kWidth, 40);
        mv.SetColor(1, 0.5f, 0.25f);
        mv.SetAlpha(0.5f);
        for (int mode = 0; mode <= 4; ++mode) {
            mv.SetBlendMode(mode);
            // Each column is 24 wide at x 4 + 32*mode and runs y 10..110, crossing all three
            // bands.
            mv.FillRect(4 + 32.0f * mode, 10, 24, 100);
        }
        mv.SetBlendMode(0);
    });
    // c is argb(127, 255, 127, 63), so a = 127 in every formula below.
    const uint32_t c = packed(1, 0.5f, 0.25f, 0.5f);
    const int a = channel(c, 24);
    // What each mode leaves on an opaque pixel d, per channel.
    auto blended = [&](int mode, uint32_t d) {
        uint32_t out = 0xFF000000u;
        for (int shift : {0, 8, 16}) {
            const int cc = channel(c, shift), dd = channel(d, shift);
            int v = 0;
            switch (mode) {
                case 0:
                    v = (cc * a + dd * (255 - a)) / 255;
                    break;
                case 1:
                    v = dd + cc * a / 255;
                    break;
                case 2:
                    v = dd * cc / 255;
                    break;
                case 3:
                    v = cc;
                    break;
                case 4:
                    v = cc + dd * (255 - a) / 255;
                    break;
            }
            // The clamp only matters for additive and premultiplied modes, whose sums can pass
            // 255.
            out |= static_cast<uint32_t>(std::min(v, 255)) << shift;
        }
        return out;
    };
    static const char* const kNames[5] = {"alpha", "additive", "multiply", "copy", "premultiplied"};
    std::vector<Probe> probes;
    // One probe per column and band, at the column's centre and 20 pixels into the band.
    for (int mode = 0; mode <= 4; ++mode)
        for (int band = 0; band < 3; ++band)
            probes.push_back(
                {16 + 32.0f * mode, top[band] + 20, blended(mode, bands[band]), kNames[mode]});
    // x 2 lies left of the first column (which starts at 4), in the blue-grey band, so nothing
    // there may have changed.
    probes.push_back({2, 60, bands[1], "between the columns"});
    expect_probes(image, probes);
    return image;
}

Image draw_modes_combine_texture_and_vertex_colour(const SceneRenderer& renderer) {
    SceneRun scene(kWidth, kHeight, renderer);
    Bitmap* tile = scene.add_bitmap("card", 32, 32, card(32));
    const Image image = scene.run([&](MirvoInterface& mv, int) {
        mv.Clear(0x404040, 0, 0);
        mv.SetColor(0.2f, 0.4f, 1);
        // The card is 32 x 32 here, so each draw-mode copy at x 6 + 38*mode has large quadrants to
        // probe.
        for (int mode = 0; mode <= 3; ++mode) {
            mv.SetDrawMode(mode);
            mv.DrawBitmap(tile, 6 + 38.0f * mode, 44);
        }
        // Leaves draw mode 1, which the default-state scene describes as a frame's starting mode.
        mv.SetDrawMode(1);
    });
    // v is argb(255, 51, 102, 255).
    const uint32_t v = packed(0.2f, 0.4f, 1);
    auto mix = [&](int mode, uint32_t t) {
        uint32_t out = 0xFF000000u;
        for (int shift : {0, 8, 16}) {
            const int tt = channel(t, shift), vv = channel(v, shift);
            // Per mode: 0 texture only, 1 texture times vertex colour, 2 their sum clamped, 3
            // vertex colour only. Over red, mode 1 gives (51, 0, 0); over yellow, mode 2 gives
            // white.
            const int values[4] = {tt, tt * vv / 255, std::min(255, tt + vv), vv};
            out |= static_cast<uint32_t>(values[mode]) << shift;
        }
        return out;
    };
    std::vector<Probe> probes;
    for (int mode = 0; mode <= 3; ++mode) {
        // (8, 8) and (24, 24) inside the 32 x 32 card are the red and yellow quadrants.
        probes.push_back({14 + 38.0f * mode, 52, mix(mode, kRed), "red quadrant"});
        probes.push_back({30 + 38.0f * mode, 68, mix(mode, kYellow), "yellow quadrant"});
    }
    expect_probes(image, probes);
    return image;
}

Image nested_transform_stack(const SceneRenderer& renderer) {
    const Matrix outer = placement(80, 60, kPi / 6, 1);
    const Matrix middle = placement(25, 0, kPi / 4, 0.5f);
    const Matrix inner = placement(0, 30, 0, 2);
    const Matrix far_away = placement(200, 200, 0, 1);
    // Filled by GetTransform inside the draw and read after the run, so the expected points are
    // built on the transform the frame really started from.
    Matrix base{};
    SceneRun scene(kWidth, kHeight, renderer);
    const Image image = scene.run([&](MirvoInterface& mv, int) {
        mv.Clear(0x101018, 0, 0);
        mv.GetTransform(&base);
        mv.PushTransform(&outer);
        mv.SetColor(0.2f, 0.4f, 0.9f);
        mv.FillRect(-40, -30, 80, 60);
        mv.PushTransform(&middle);
        mv.SetColor(1, 0.5f, 0);
        mv.FillRect(-20, -20, 40, 40);
        mv.PushTransform(&inner);
        Matrix top{};
        // GetTransform returns the pointer it was given.
        EXPECT_EQ(mv.GetTransform(&top), &top);
        // Each push multiplies onto the right of the top, so a point goes through inner, then
        // middle, then outer, then the frame's own transform.
        expect_matrix_near(top, product(product(product(base, outer), middle), inner),
                           "three pushes multiply onto the top");
        mv.SetColor(1, 1, 1);
        mv.FillRect(-5, -5, 10, 10);
        mv.PopTransform();
        mv.SetColor(0, 1, 0);
        // (35, 0) in the middle level is the centre of this green square and the point the green
        // probe maps.
        mv.FillRect(30, -5, 10, 10);  // in the middle level again
        mv.PopTransform();
        mv.SetColor(1, 0, 0);
        // (-34, -24) in the outer level is this square's centre and the red probe's point.
        mv.FillRect(-38, -28, 8, 8);  // in the outer level again
        mv.PopTransform();
        mv.SetColor(1, 1, 0);
        mv.FillRect(2, 2, 8, 8);  // back at the frame's own transform
        // A null push gives the identity, not a copy of the top.
        mv.PushTransform(&far_away);
        mv.PushTransform(nullptr);
        mv.SetColor(0, 1, 1);
        mv.FillRect(150, 2, 8, 8);
        mv.PopTransform();
        mv.PopTransform();
        Matrix after{};
        mv.GetTransform(&after);
        // After three pushes, three pops and the null pair the top must equal base again.
        expect_matrix_near(after, base, "balanced pushes and pops");
    });
    const Matrix screen_outer = product(base, outer);
    const Matrix screen_middle = product(screen_outer, middle);
    // Each probe point is the centre of a shape mapped through the levels it was drawn in; orange
    // at (-12, -12) and blue at (-20, 15) avoid the shapes drawn over them.
    const Point white = apply(product(screen_middle, inner), 0, 0);
    const Point green = apply(screen_middle, 35, 0);
    const Point orange = apply(screen_middle, -12, -12);
    const Point blue = apply(screen_outer, -20, 15);
    const Point red = apply(screen_outer, -34, -24);
    expect_probes(image, {
                             {white.x, white.y, kWhite, "innermost square"},
                             {green.x, green.y, kGreen, "middle level after the pop"},
                             {orange.x, orange.y, packed(1, 0.5f, 0), "middle level"},
                             {blue.x, blue.y, packed(0.2f, 0.4f, 0.9f), "outer level"},
                             {red.x, red.y, kRed, "outer level after the pop"},
                             {5, 5, kYellow, "after the last pop"},
                             {153, 5, argb(255, 0, 255, 255), "null push"},
                         });
    return image;
}

Image render_targets_nested_and_drawn_on_the_screen(const SceneRenderer& renderer) {
    SceneRun scene(kWidth, kHeight, renderer);
    Bitmap* target = scene.add_render_target("target", 48, 48);
    Bitmap* inner = scene.add_render_target("inner", 12, 12);
    // Pushed on the screen before the target; the fill at -190 later lands on screen at x 10..20
    // only if this shift is in effect again after the pops.
    const Matrix shifted = placement(200, 0, 0, 1);
    // Filled in the draw and checked after the run, since gtest assertions on them inside the draw
    // would repeat per frame and per run.
    bool results[4] = {};
    const Image image = scene.run([&](MirvoInterface& mv, int) {
        mv.Clear(0x102030, 0, 0);
        // The screen's transform does not reach into the targets.
        mv.PushTransform(&shifted);
        results[0] = mv.PushRenderTarget(target);
        mv.Clear(0, 255, 0);  // transparent
        mv.SetColor(1, 1, 0);
        // Yellow at target 4..44, drawn on the screen at (10, 10), becomes screen x 14..54.
        mv.FillRect(4, 4, 40, 40);
        mv.SetColor(0, 0, 1);
        mv.SetAlpha(0.5f);
        // Half blue at target 24..44 lands on screen at 34..54; its colour is expected to match
        // over(packed(0, 0, 1, 0.5f), kYellow), roughly (128, 128, 127).
        mv.FillRect(24, 24, 20, 20);
        mv.SetAlpha(1);
        // A second target on top; popping it goes back to the first, not to the screen.
        results[1] = mv.PushRenderTarget(inner);
        mv.Clear(0x00FF00, 0, 0);
        mv.SetColor(1, 0, 1);
        // Magenta at 3..9 of the 12 x 12 inner target.
        mv.FillRect(3, 3, 6, 6);
        results[2] = mv.PopRenderTarget();
        mv.SetColor(1, 1, 1);
        // The inner target at (8, 28) of the first target, which is itself at (10, 10) on screen,
        // puts inner pixel (1, 1) at screen (19, 39) and (6, 6) at (24, 44).
        mv.DrawBitmap(inner, 8, 28);
        results[3] = mv.PopRenderTarget();
        // Colour is still white from the inner target's DrawBitmap tint; with the shift this fills
        // screen x 10..20, y 100..110.
        mv.FillRect(-190, 100, 10, 10);  // the screen's transform is back
        mv.PopTransform();
        // The 48 x 48 target at (10, 10) ends at x 57, so (59, 30) must show the background.
        mv.DrawBitmap(target, 10, 10);
        mv.DrawBitmapRotated(target, 115, 60, 0.5f, 1.5f);
    });
    // Pushes and pops of render targets are expected to report success every time.
    for (bool result : results) EXPECT_TRUE(result);
    const uint32_t background = argb(255, 0x10, 0x20, 0x30);
    expect_probes(image, {
                             {12, 12, background, "transparent corner of the target"},
                             {16, 16, kYellow, "yellow square"},
                             {44, 44, over(packed(0, 0, 1, 0.5f), kYellow), "half blue over it"},
                             {19, 39, kGreen, "the inner target, drawn into the first"},
                             {24, 44, argb(255, 255, 0, 255), "the inner target's square"},
                             {59, 30, background, "right of the target"},
                             {109, 40, kYellow, "rotated copy"},
                             {15, 105, kWhite, "the screen's transform after the pops"},
                         });
    return image;
}

Image viewport_clips_and_moves_the_origin(const SceneRenderer& renderer) {
    SceneRun scene(kWidth, kHeight, renderer);
    bool set = false, refused = true;
    const Image image = scene.run([&](MirvoInterface& mv, int) {
        mv.Clear(0x202020, 0, 0);
        // The viewport covers screen x 40..119, y 30..89, and becomes the origin for the draws
        // that follow.
        set = mv.SetViewport(40, 30, 80, 60);
        mv.Clear(0x004080, 0, 0);  // the viewport only
        mv.SetColor(1, 0.5f, 0);
        // Drawn at -10..30 from the viewport's origin, so screen 30..70, clipped to start at 40
        // and 30.
        mv.FillRect(-10, -10, 40, 40);
        mv.SetColor(0, 1, 0);
        // Screen x 100..140, y 70..110, clipped to 100..119 and 70..89 by the viewport.
        mv.FillRect(60, 40, 40, 40);
        mv.SetColor(1, 1, 1);
        // From the viewport's origin to far outside it; only the clipped part inside may appear.
        mv.DrawLine(0, 0, 200, 150);
        mv.ResetViewport();
        // Colour is still white, and after the reset (0, 0) is the screen's corner again.
        mv.FillRect(0, 0, 10, 10);
        // refused starts true, so only a false return makes the check pass.
        refused = mv.SetViewport(0, 0, -5, 10);
        // 130..155 by 5..30; the full fill below must stop at x 155, so (157, 15) stays
        // background.
        mv.SetViewport(130, 5, 25, 25);
        mv.SetColor(1, 0, 1);
        mv.FillRect(0, 0, 100, 100);
        mv.ResetViewport();
    });
    EXPECT_TRUE(set);
    EXPECT_FALSE(refused) << "a negative width is refused";
    const uint32_t background = argb(255, 0x20, 0x20, 0x20);
    const uint32_t cleared = argb(255, 0x00, 0x40, 0x80);
    expect_probes(image, {
                             {35, 25, background, "outside the viewport"},
                             {40, 40, packed(1, 0.5f, 0), "orange from the viewport's left edge"},
                             {69, 59, packed(1, 0.5f, 0), "orange's last pixel"},
                             {70, 59, cleared, "viewport cleared"},
                             {80, 40, cleared, "viewport cleared"},
                             {110, 80, kGreen, "green inside"},
                             {119, 85, kGreen, "the viewport's last column"},
                             {120, 80, background, "green clipped on the right"},
                             {110, 90, background, "green clipped below"},
                             {5, 5, kWhite, "after the reset"},
                             {140, 15, argb(255, 255, 0, 255), "second viewport"},
                             {157, 15, background, "second viewport clipped"},
                         });
    return image;
}

// A frame starts from white, opaque, blend mode 0 and draw mode 1, whatever the frame
// before left set.
Image each_frame_starts_from_the_default_state(const SceneRenderer& renderer) {
    SceneRun scene(kWidth, kHeight, renderer);
    Bitmap* tile = scene.add_bitmap("card", 16, 16, card(16));
    const Image image = scene.run(
        [&](MirvoInterface& mv, int frame) {
            mv.Clear(0x202020, 0, 0);
            // No SetColor before this, so its white relies on the state every frame starts with.
            mv.FillRect(10, 10, 40, 40);
            mv.DrawBitmap(tile, 60, 10);
            // Frame 0 leaves a red, faint, additive, mode-3 state behind; run returns frame 1, so
            // any of it carried over would change these probes.
            if (frame == 0) {
                mv.SetColor(1, 0, 0);
                mv.SetAlpha(0.3f);
                mv.SetBlendMode(1);
                mv.SetDrawMode(3);
            }
        },
        2);
    expect_probes(image, {
                             {30, 30, kWhite, "white and opaque"},
                             {62, 12, kRed, "the bitmap's own colours"},
                             {72, 22, kYellow, "the bitmap's own colours"},
                         });
    return image;
}

// The sample game, with the right arrow held and the mouse moved and clicked: after a
// fixed number of frames its picture is always the same.
Image hello_reacts_to_the_arrow_keys_and_the_pointer(const SceneRenderer& renderer) {
    // The sample game runs at 320 x 240 instead of the scenes' common size.
    SceneRun scene(320, 240, renderer);
    // Messages are queued on the host before the run, so the game receives them from its first
    // frames.
    scene.harness.host.push_message(host::make_message(host::MessageKind::KeyDown, 39));
    scene.harness.host.push_message(host::make_message(host::MessageKind::MouseMove, 250, 70));
    scene.harness.host.push_message(host::make_message(host::MessageKind::ButtonDown, 250, 70, 0));
    scene.harness.host.push_message(host::make_message(host::MessageKind::ButtonUp, 250, 70, 0));
    // The path inside the command line and the shot argument must agree, since run_program
    // searches the data folder for the part after "://".
    const Image image = scene.run_program(MIRVO_HELLO_PROG, "30 user://golden/hello.png",
                                          "user://golden/hello.png");
    // run_program returns an empty image on failure, so these checks fail as well then.
    EXPECT_EQ(image.width, 320);
    EXPECT_EQ(image.height, 240);
    return image;
}

}  // namespace

// Built once on first call and kept for the program's life; each entry holds a CamelCase test
// name, a lowercase image name and the scene function, and the default-state scene is the only one
// whose image name is null.
const std::vector<GoldenScene>& golden_scenes() {
    static const std::vector<GoldenScene> scenes = {
        {"FillRectWithAlpha", "fill_rect_alpha", fill_rect_with_alpha},
        {"DrawBitmap", "draw_bitmap", draw_bitmap},
        {"DrawBitmapRotatedCentresAnOddSize", "draw_bitmap_rotated",
         draw_bitmap_rotated_centres_an_odd_size},
        {"DrawBitmapSegmentWithTwoWidthsAndEdgeColours", "draw_bitmap_segment",
         draw_bitmap_segment_with_two_widths_and_edge_colours},
        {"DrawBitmapPart", "draw_bitmap_part", draw_bitmap_part},
        {"DrawLineAndDrawLineVertices", "lines", draw_line_and_draw_line_vertices},
        {"DrawTrianglesWithVertexColours", "triangles", draw_triangles_with_vertex_colours},
        {"BlendModesSideBySide", "blend_modes", blend_modes_side_by_side},
        {"DrawModesCombineTextureAndVertexColour", "draw_modes",
         draw_modes_combine_texture_and_vertex_colour},
        {"NestedTransformStack", "transform_stack", nested_transform_stack},
        {"RenderTargetsNestedAndDrawnOnTheScreen", "render_target",
         render_targets_nested_and_drawn_on_the_screen},
        {"ViewportClipsAndMovesTheOrigin", "viewport", viewport_clips_and_moves_the_origin},
        {"EachFrameStartsFromTheDefaultState", nullptr, each_frame_starts_from_the_default_state},
        {"HelloReactsToTheArrowKeysAndThePointer", "hello",
         hello_reacts_to_the_arrow_keys_and_the_pointer},
    };
    return scenes;
}

}  // namespace mirvo::test::golden
