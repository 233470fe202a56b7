// ri_gl's shaders: a pair of GLSL files from the test resources changing the picture
// as written, the built-in directional light over a normal map (turned with the
// bitmap), and the shaders that cannot be used: each logged and drawn as a plain
// bitmap.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <string>

#include "soft_fixture.h"

namespace mirvo::test {
namespace {

namespace stdfs = std::filesystem;

// A shader record as the core makes it.
struct ShaderRecord {
    // record.name is set to point into this string's buffer, so a ShaderRecord is built in place
    // and used there without being copied or moved, as every test here does.
    std::string name;
    Shader record{};
    // in_use is always 1. builtin comes from the caller: the built-in light passes true, while
    // '!NO_SUCH_BUILTIN' keeps the default false and is still logged as an unknown built-in.
    explicit ShaderRecord(std::string shader_name, bool builtin = false)
        : name(std::move(shader_name)) {
        record.name = name.data();
        record.in_use = 1;
        record.builtin = builtin ? 1 : 0;
    }
};

// The renderer with the test resources' shader folder among its files.
struct ShaderScene {
    // 24 x 12 leaves room for two 4 x 4 draws side by side, at x = 2 and x = 12 (ending at 16), or
    // at x = 2 and x = 9.
    SoftRenderer renderer{24, 12};
    Painter paint{renderer};
    Texture picture;
    std::vector<uint32_t> pixels;

    // The resource shaders are copied into the core's folder before any load, because a load reads
    // its files from there under shaders/, as the log for 'absent' shows ('cannot read
    // shaders/absent.frag').
    ShaderScene() {
        stdfs::copy(stdfs::path(RI_GL_RESOURCES) / "shaders", renderer.core().folder() / "shaders",
                    stdfs::copy_options::recursive | stdfs::copy_options::overwrite_existing);
        // Every texel differs (red 40..160 by column, green 30..120 by row, blue 7), so a mirrored
        // or turned draw shows which texel landed where; texel (1, 2), for example, is red 80,
        // green 90.
        pixels.resize(4 * 4);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x)
                pixels[static_cast<size_t>(y) * 4 + x] = argb(
                    255, 40 * static_cast<uint32_t>(x + 1), 30 * static_cast<uint32_t>(y + 1), 7);
        paint.upload(picture, 4, 4, pixels);
        // A black background means any pixel outside a draw has a known value.
        paint.clear(0x000000);
    }
    // Only the picture is freed here; a test that uploads more textures, like the normal map,
    // frees them itself.
    ~ShaderScene() { paint.free(picture); }

    // Loading only hands the record to the renderer; nothing draws with it until use() selects it.
    void load(ShaderRecord& shader) { renderer.ops().LoadShader(renderer.imp(), &shader.record); }
    void use(ShaderRecord* shader) {
        renderer.ops().SetShader(renderer.imp(), shader != nullptr ? &shader->record : nullptr);
    }
    // The value travels as the bits of its float inside a uint32; index picks the parameter and
    // component picks x, y or z within it.
    void parameter(uint32_t index, uint32_t component, float value) {
        renderer.ops().SetShaderParameter(renderer.imp(), index, component,
                                          std::bit_cast<uint32_t>(value));
    }
    // The 4 x 4 picture at (x, y), turned half a turn when asked.
    void draw(float x, float y, bool turned = false, const Texture* bitmap = nullptr) {
        const uint32_t white = argb(255, 255, 255, 255);
        Vertex corners[4] = {vertex(x, y, white, 0, 0), vertex(x + 4, y, white, 1, 0),
                             vertex(x, y + 4, white, 0, 1), vertex(x + 4, y + 4, white, 1, 1)};
        if (turned)  // about the centre, as the core places a bitmap drawn at angle pi
            for (Vertex& corner : corners) {
                // Each corner is reflected through the centre (x + 2, y + 2): for x = 2 the corner
                // at 2 goes to 2 * 4 - 2 = 6. The texture coordinates stay with their vertices, so
                // texel (0, 0) ends at the far corner.
                corner.x = 2 * (x + 2) - corner.x;
                corner.y = 2 * (y + 2) - corner.y;
            }
        // With no bitmap given, the scene's own picture is drawn; the const_cast is needed only
        // because DrawShadedBitmap takes a non-const bitmap.
        Texture& drawn = const_cast<Texture&>(bitmap != nullptr ? *bitmap : picture);
        renderer.ops().DrawShadedBitmap(renderer.imp(), &drawn.bitmap, corners);
    }
    // A substring match over every line the core has logged so far.
    bool logged(const std::string& text) {
        for (const std::string& line : renderer.core().log_lines())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
};

// The swap shader's expected output: blue and red exchanged, each channel times scale and rounded,
// alpha forced to 255. For red 80, green 90, blue 7 at 0.5: red lround(3.5) = 4, green 45, blue
// 40.
uint32_t swapped_scaled(uint32_t pixel, float scale) {
    auto ch = [&](int shift) {
        return static_cast<uint32_t>(
            std::lround(static_cast<float>((pixel >> shift) & 255) * scale));
    };
    return 0xFF000000u | ch(0) << 16 | ch(8) << 8 | ch(16);
}

TEST(GlShader, APairOfFilesFromTheResourcesChangesThePictureAsWritten) {
    ShaderScene scene;
    ShaderRecord swap("swap");
    scene.load(swap);
    scene.use(&swap);
    // Parameter 3, component 0 is the factor that swapped_scaled expects.
    scene.parameter(3, 0, 0.5f);
    scene.draw(2, 2);
    scene.use(nullptr);
    scene.draw(12, 2);  // no shader: the plain bitmap
    const Image image = scene.renderer.frame();
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            // The shaded picture is also expected mirrored left to right: output column x takes
            // source column 3 - x.
            const uint32_t source = scene.pixels[static_cast<size_t>(y) * 4 + (3 - x)];
            const uint32_t got = image.at(2 + x, 2 + y);
            const uint32_t want = swapped_scaled(source, 0.5f);
            // Alpha is not compared; the colour channels may differ by one level of rounding.
            for (int shift : {0, 8, 16})
                EXPECT_NEAR(static_cast<int>((got >> shift) & 255),
                            static_cast<int>((want >> shift) & 255), 1)
                    << x << "," << y;
            // The draw after use(nullptr) must be the bitmap exactly.
            EXPECT_EQ(image.at(12 + x, 2 + y), scene.pixels[static_cast<size_t>(y) * 4 + x]);
        }
    // No 'ri_gl: shader' line means the pair loaded and linked.
    EXPECT_FALSE(scene.logged("ri_gl: shader"));
}

struct LightCase {
    const char* what;
    // As the case names show, a channel of 128 stands for a component of zero, 255 for plus one
    // and 0 for minus one.
    uint32_t normal;  // the normal map's one colour
    float light[3];   // towards the light
    bool turned;      // the bitmap drawn half a turn round
    float expected;   // brightness relative to the texel
};

// The expected values fit 0.25 plus 0.75 times the normal-to-light cosine, clamped at zero: light
// from the left on a right-facing normal gives 0.25, and light at 60 degrees to an upward normal
// gives a cosine of 0.5, so 0.625.
TEST(GlShader, TheDirectionalLightShadesByTheNormalMap) {
    const LightCase cases[] = {
        {"facing the viewer, light from the front",
         argb(255, 128, 128, 255),
         {0, 0, 1},
         false,
         1.0f},
        {"facing right, light from the right", argb(255, 255, 128, 128), {1, 0, 0}, false, 1.0f},
        {"facing right, light from the left", argb(255, 255, 128, 128), {-1, 0, 0}, false, 0.25f},
        {"facing right, turned round, light from the left",
         argb(255, 255, 128, 128),
         {-1, 0, 0},
         true,
         1.0f},
        {"facing up, light from above at 60 degrees",
         argb(255, 128, 0, 128),
         {0, -0.5f, 0.8660254f},
         false,
         0.25f + 0.75f * 0.5f},
    };
    for (const LightCase& c : cases) {
        ShaderScene scene;
        Texture normals;
        scene.paint.upload(normals, 4, 4, std::vector<uint32_t>(16, c.normal));
        ShaderRecord light("!DOT3_DIRECTIONAL", true);
        scene.load(light);
        scene.use(&light);
        // Parameter 0 is the direction towards the light, parameter 1 the factor on the cosine
        // (0.75) and parameter 2 the amount added (0.25).
        for (int i = 0; i < 3; ++i) scene.parameter(0, static_cast<uint32_t>(i), c.light[i]);
        for (int i = 0; i < 3; ++i) scene.parameter(1, static_cast<uint32_t>(i), 0.75f);
        for (int i = 0; i < 3; ++i) scene.parameter(2, static_cast<uint32_t>(i), 0.25f);
        // The normal map goes to texture stage 1 and is unbound again before it is freed at the
        // end of the case.
        scene.renderer.ops().SetTexture(scene.renderer.imp(), 1, normals.bitmap.hw.renderer_data);
        scene.draw(2, 2, c.turned);
        scene.renderer.ops().SetTexture(scene.renderer.imp(), 1, nullptr);
        const Image image = scene.renderer.frame();
        // The picture's texel (1, 2) lands at (3, 4), or at (4, 3) turned round.
        const uint32_t source = scene.pixels[2 * 4 + 1];
        // Texel (1, 2) has its centre at (3.5, 4.5); reflected through (4, 4) it lands at (4.5,
        // 3.5), so pixel (4, 3).
        const uint32_t got = c.turned ? image.at(4, 3) : image.at(3, 4);
        // Green and red only: blue is 7, too small for a 2-level tolerance to say anything.
        for (int shift : {8, 16}) {
            const float want = static_cast<float>((source >> shift) & 255) * c.expected;
            EXPECT_NEAR(static_cast<float>((got >> shift) & 255), want, 2.0f) << c.what;
        }
        scene.paint.free(normals);
    }
}

struct UnusableCase {
    const char* name;
    const char* logged;
};

TEST(GlShader, AShaderThatCannotBeUsedIsLoggedAndDrawsAsAPlainBitmap) {
    const UnusableCase cases[] = {
        {"broken", "ri_gl: shader 'broken' fragment stage did not compile"},
        {"unlinked", "ri_gl: shader 'unlinked' did not link"},
        {"absent", "ri_gl: shader 'absent': cannot read shaders/absent.frag"},
        {"../shaders/swap", "ri_gl: shader name '../shaders/swap' is not allowed"},
        {"!NO_SUCH_BUILTIN", "ri_gl: no built-in shader '!NO_SUCH_BUILTIN'"},
    };
    // A new scene for each case, so the log holds only that case's lines.
    for (const UnusableCase& c : cases) {
        ShaderScene scene;
        ShaderRecord shader(c.name);
        scene.load(shader);
        scene.use(&shader);
        scene.draw(2, 2);
        scene.draw(9, 2);  // a second draw does not try again
        const Image image = scene.renderer.frame();
        EXPECT_TRUE(scene.logged(c.logged)) << c.name;
        // The built-in name case logs 'no built-in shader', which this count does not see; the
        // others must log once across both draws.
        int reports = 0;
        for (const std::string& line : scene.renderer.core().log_lines())
            reports += line.find("ri_gl: shader") != std::string::npos;
        EXPECT_LE(reports, 1) << c.name << ": reported once";
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x) {
                // ASSERT returns from the whole test at the first wrong pixel, so the cases after
                // it are then not checked.
                ASSERT_EQ(image.at(2 + x, 2 + y), scene.pixels[static_cast<size_t>(y) * 4 + x])
                    << c.name << " at " << x << "," << y;
                ASSERT_EQ(image.at(9 + x, 2 + y), scene.pixels[static_cast<size_t>(y) * 4 + x]);
            }
    }
}

}  // namespace
}  // namespace mirvo::test
