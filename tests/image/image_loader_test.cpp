// The image codec object on a running core: its start-up, reading through the file
// system with the extension rules and their messages, saving in the three formats
// and reading back in both byte orders, and the pixel buffer operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core_harness.h"
#include "image/image_loaders.h"
#include "image_test_support.h"
#include "platform/core_context.h"

namespace mirvo::test {
namespace {

namespace stdfs = std::filesystem;
using image::PixelOrder;

// Counts the popup boxes the host recorded whose text contains the given text. Tests use it to
// demand exactly one popup, or none.
int boxes_containing(const CoreHarness& harness, const std::string& text) {
    int count = 0;
    for (const auto& box : harness.host.boxes()) count += box.text.find(text) != std::string::npos ? 1 : 0;
    return count;
}

// The parent folders are created first, because res/ does not exist before the run.
void write_bytes(const stdfs::path& path, const std::vector<uint8_t>& bytes) {
    stdfs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

// A 4 x 2 image, 24-bit, top-down: pixel x of row y is (10x, 20y, 30, 255).
std::vector<uint8_t> small_tga() {
    // In this TGA header, byte 2 is image type 2 (uncompressed true colour) and bytes 12 and 14
    // hold the low bytes of the width and height. Byte 16 is 24 bits per pixel, and bit 0x20 of
    // byte 17 selects a top-left origin.
    std::vector<uint8_t> out(18, 0);
    out[2] = 2;
    out[12] = 4;
    out[14] = 2;
    out[16] = 24;
    out[17] = 0x20;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) out.insert(out.end(), {30, uint8_t(20 * y), uint8_t(10 * x)});
    return out;
}

struct LoaderRun {
    CoreHarness harness;
    // The body runs inside on_init, after the core is up, and receives the core context's loader.
    // The lambda captures this, so the LoaderRun must not move while the harness runs.
    explicit LoaderRun(std::function<void(ImageLoader*)> body) {
        harness.boot.developer_mode = true;
        harness.frames = 1;
        harness.on_init = [this, body] {
            // Returning true lets start-up continue with the single frame set above.
            body(platform::core_context().image_loader);
            return true;
        };
    }
    stdfs::path res() const { return harness.folder / "res"; }
};

TEST(ImageLoader, IsMadeAtStartUpAndReachedThroughTheCoreContext) {
    ImageLoader* seen = nullptr;
    LoaderRun run([&](ImageLoader* loader) { seen = loader; });
    ASSERT_EQ(run.harness.run(), 0);
    EXPECT_EQ(seen, image::image_loader());
    const auto texts = run.harness.log_texts();
    const auto pre = std::find(texts.begin(), texts.end(), "MV Core PreInitialized.");
    ASSERT_NE(pre, texts.end());
    ASSERT_NE(pre + 1, texts.end());
    // The loader's start-up message must come directly after the pre-init message.
    EXPECT_EQ(*(pre + 1), "Portable Image loader initializing..");
}

TEST(ImageLoader, ExtensionsPickTheDecoderAndUnknownOnesAreRefused) {
    struct Case {
        const char* name;
        bool loads;
        bool unsupported_popup;
    } cases[] = {
        {"res://pic.tga", true, false},  {"res://PIC2.TGA", true, false}, {"res://Pic3.Tga", true, false},
        {"res://pic.jpeg", false, true}, {"res://pic.bmp", false, true},  {"res://missing.tga", false, false},
    };
    std::vector<bool> loaded;
    std::vector<int> widths;
    LoaderRun run([&](ImageLoader* loader) {
        for (const Case& c : cases) {
            OwnedBitmap bitmap;
            loaded.push_back(loader->ops->LoadImage(loader, &bitmap, c.name));
            widths.push_back(bitmap.width);
        }
    });
    // The files must exist before run(), because the body only executes during it. The .jpeg and
    // .bmp files hold TGA bytes, so they can fail only because of their extension.
    for (const char* file : {"pic.tga", "PIC2.TGA", "Pic3.Tga", "pic.jpeg", "pic.bmp"}) write_bytes(run.res() / file, small_tga());
    ASSERT_EQ(run.harness.run(), 0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(loaded[i], c.loads) << c.name;
        if (c.loads) {
            EXPECT_EQ(widths[i], 4) << c.name;
        }
        // A refused extension gives exactly one "Unsupported image format" popup, and the missing
        // file gives none.
        EXPECT_EQ(boxes_containing(run.harness, std::string("Unsupported image format in file '") + c.name + "'"),
                  c.unsupported_popup ? 1 : 0)
            << c.name;
        // A file that cannot be opened fails without a word; the caller reports it.
        const bool opened = std::string(c.name).find("missing") == std::string::npos;
        EXPECT_EQ(run.harness.logged(std::string("Unable to load image '") + c.name + "'"), opened && !c.loads)
            << c.name;
    }
}

TEST(ImageLoader, DamagedFilesReportTheirFormatsMessages) {
    MIRVO_REQUIRE_TESTDATA();
    LoaderRun run([&](ImageLoader* loader) {
        for (const char* name : {"bad.png", "cut.png", "bad.jpg", "over.tga"}) {
            OwnedBitmap bitmap;
            bitmap.name = const_cast<char*>(name);
            loader->ops->LoadImage(loader, &bitmap, name);
            bitmap.name = nullptr;
        }
    });
    // This file does not start with a PNG signature, so it fails at the very first check.
    write_bytes(run.res() / "bad.png", {'n', 'o', 't', ' ', 'p', 'n', 'g'});
    auto png = file_bytes(stdfs::path(shared_testdata()) / "png/suite/basn6a08.png");
    // Half of a valid PNG ends partway through its image data.
    png.resize(png.size() / 2);
    write_bytes(run.res() / "cut.png", png);
    // A JPEG start marker followed by a frame header cut off after its length.
    write_bytes(run.res() / "bad.jpg", {0xFF, 0xD8, 0xFF, 0xC0, 0, 3});
    // 2 x 1, a repeat packet of 4 pixels: two of them do not fit.
    std::vector<uint8_t> tga(18, 0);
    tga[2] = 10;
    tga[12] = 2;
    tga[14] = 1;
    tga[16] = 24;
    // Per the TGA format, 0x83 is a repeat packet of 3 + 1 = 4 pixels of colour (1, 2, 3). The
    // image holds only 2 x 1 pixels.
    tga.insert(tga.end(), {0x83, 1, 2, 3});
    write_bytes(run.res() / "over.tga", tga);
    ASSERT_EQ(run.harness.run(), 0);
    EXPECT_TRUE(run.harness.logged("PNG ERROR: Image 'bad.png' not proper png."));
    EXPECT_TRUE(run.harness.logged("PNG ERROR: Image 'cut.png' load failed."));
    EXPECT_EQ(boxes_containing(run.harness, "Load JPG - setjmp failed."), 1);
    // The overrun message's number depends on the core's byte order, so the expected text is
    // chosen from it.
    const bool bgra = runtime::core().pixel_order == 1;
    EXPECT_TRUE(run.harness.logged(bgra ? "TGA buffer overrun #3: (1)" : "TGA buffer overrun #1: (1)"));
    EXPECT_FALSE(run.harness.logged("Unable to load image 'over.tga'")) << "an overrun keeps the pixels";
}

TEST(ImageLoader, SavedImagesReadBackInBothByteOrders) {
    struct Case {
        const char* name;
        int tolerance;  // JPEG is lossy
    } cases[] = {{"user://out.png", 0}, {"user://out.tga", 0}, {"user://out.jpg", 6}};
    std::vector<std::string> failures;
    LoaderRun run([&](ImageLoader* loader) {
        // The core's pixel order is global, so it is saved here and restored once both passes are
        // done, leaving later code unaffected.
        const int32_t saved_order = runtime::core().pixel_order;
        for (int order_value : {0, 1}) {
            runtime::core().pixel_order = order_value;
            const PixelOrder order = order_value == 1 ? PixelOrder::Bgra : PixelOrder::Rgba;
            OwnedBitmap source;
            // Smooth colours (JPEG keeps them), distinct per channel, alpha varying.
            fill_bitmap(source, 24, 16, order, [](int x, int y) {
                // Every channel stays inside a byte. At x = 23 and y = 15 the pixel is (178, 150,
                // 108, 105).
                return Rgba{uint8_t(40 + 6 * x), uint8_t(30 + 8 * y), uint8_t(200 - 4 * x), uint8_t(255 - 10 * y)};
            });
            for (const Case& c : cases) {
                const std::string label = std::string(c.name) + (order_value ? " BGRA" : " RGBA");
                // Quality 100 keeps JPEG's loss within its tolerance of 6.
                if (!loader->ops->SaveImage(loader, &source, c.name, 100)) {
                    failures.push_back(label + ": not saved");
                    continue;
                }
                OwnedBitmap back;
                if (!loader->ops->LoadImage(loader, &back, c.name) || back.width != 24 || back.height != 16) {
                    failures.push_back(label + ": not read back");
                    continue;
                }
                // JPEG keeps no alpha, so its pixels must come back opaque whatever the source's
                // alpha was.
                const bool jpeg = std::string(c.name).ends_with(".jpg");
                for (int y = 0; y < 16; ++y)
                    for (int x = 0; x < 24; ++x) {
                        const Rgba want = pixel_at(source, x, y, order), got = pixel_at(back, x, y, order);
                        if (channel_distance(want, got, !jpeg) > c.tolerance || (jpeg && got.a != 255)) {
                            failures.push_back(label + " differs at " + std::to_string(x) + "," + std::to_string(y));
                            // Setting y to 16 and breaking leaves both loops, so each format and
                            // order records at most one difference.
                            y = 16;
                            break;
                        }
                    }
            }
        }
        runtime::core().pixel_order = saved_order;
    });
    ASSERT_EQ(run.harness.run(), 0);
    EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
    EXPECT_TRUE(run.harness.logged("Saving image to file 'user://out.png'.."));
}

TEST(ImageLoader, SavingNeedsALowerCaseKnownExtensionAndPixels) {
    struct Case {
        const char* name;
        bool with_pixels;
        bool saves;
        bool popup;
    } cases[] = {
        {"user://a.PNG", true, false, true}, {"user://a.bmp", true, false, true},
        {"user://a.jpeg", true, false, true}, {"png", true, false, true},
        {"user://a.png", false, false, false}, {"user://a.tga", true, true, false},
    };
    std::vector<bool> saved;
    LoaderRun run([&](ImageLoader* loader) {
        for (const Case& c : cases) {
            OwnedBitmap bitmap;
            if (c.with_pixels) fill_bitmap(bitmap, 2, 2, PixelOrder::Rgba, [](int, int) { return Rgba{1, 2, 3, 4}; });
            saved.push_back(loader->ops->SaveImage(loader, &bitmap, c.name, 90));
        }
        // A null bitmap must fail as well; it is checked at the end as saved.back().
        saved.push_back(loader->ops->SaveImage(loader, nullptr, "user://x.png", 90));
    });
    ASSERT_EQ(run.harness.run(), 0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(saved[i], cases[i].saves) << cases[i].name;
        const std::string popup = std::string("SaveImage - file format for '") + cases[i].name +
                                  "' not supported. Use .png format.";
        EXPECT_EQ(boxes_containing(run.harness, popup), cases[i].popup ? 1 : 0) << cases[i].name;
    }
    EXPECT_FALSE(saved.back());
    EXPECT_FALSE(stdfs::exists(run.harness.folder / "data/Testers/Test_Game/a.png")) << "no file without pixels";
}

TEST(ImageLoader, SavingWritesOnlyInsideTheGameAndUserFolders) {
    struct Case {
        std::string name;
        bool saves;
        bool illegal;  // refused with the illegal-name popup
    };
    std::vector<Case> cases = {
        {"res://../outside/a.png", false, true},
        {"user://../../b.tga", false, true},
        {"../outside/c.jpg", false, true},
        {"", false, true},  // an absolute path, filled in below
        {"C:/d.png", false, true},
        {"user://sub\\..\\..\\e.png", false, true},
        {"http://host/f.png", false, false},
        {"user://g.png", true, false},
        {"h.png", true, false},  // relative: where the search paths create it
    };
    std::vector<bool> saved;
    stdfs::path folder;
    LoaderRun run([&](ImageLoader* loader) {
        // The absolute path is set inside the body because folder is assigned only after this
        // lambda is built, just before run().
        cases[3].name = (folder / "absolute.png").string();
        // "outside" is created so that a save reaching it could succeed, which makes the existence
        // checks below meaningful.
        stdfs::create_directories(folder / "outside");
        OwnedBitmap bitmap;
        fill_bitmap(bitmap, 2, 2, PixelOrder::Rgba, [](int, int) { return Rgba{1, 2, 3, 4}; });
        for (const Case& c : cases) saved.push_back(loader->ops->SaveImage(loader, &bitmap, c.name.c_str(), 90));
    });
    folder = run.harness.folder;
    // Names that escape the game or user folders get the illegal-name popup. The http name is
    // refused without that popup, and plain relative names save.
    ASSERT_EQ(run.harness.run(), 0);
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(saved[i], cases[i].saves) << cases[i].name;
        EXPECT_EQ(boxes_containing(run.harness, "mv->SaveBitmap: Illegal file name '" + cases[i].name + "'"),
                  cases[i].illegal ? 1 : 0)
            << cases[i].name;
    }
    const stdfs::path user = folder / "data/Testers/Test_Game";
    EXPECT_TRUE(stdfs::exists(user / "g.png"));
    EXPECT_TRUE(stdfs::exists(user / "h.png"));
    for (const char* outside : {"outside/a.png", "data/b.tga", "absolute.png", "http"})
        EXPECT_FALSE(stdfs::exists(folder / outside)) << outside;
}

TEST(ImageLoader, SavingWritesThePixelsThereAreWhateverTheDrawnSize) {
    // An 8 x 4 picture drawn at 64 x 64 (a manifest size option): each encoder writes
    // the 8 x 4 pixels it has, and nothing is read past them.
    const char* names[] = {"user://drawn.png", "user://drawn.tga", "user://drawn.jpg"};
    std::vector<std::pair<int, int>> sizes;
    LoaderRun run([&](ImageLoader* loader) {
        OwnedBitmap bitmap;
        fill_bitmap(bitmap, 8, 4, PixelOrder::Rgba, [](int x, int y) { return Rgba{uint8_t(x * 30), uint8_t(y * 60), 9, 255}; });
        // Only the drawn size changes; the buffer stays 8 x 4. Each encoder must write the
        // buffer's own size, and a read back must give 8 x 4.
        bitmap.width = bitmap.height = 64;
        for (const char* name : names) {
            OwnedBitmap back;
            if (loader->ops->SaveImage(loader, &bitmap, name, 90) && loader->ops->LoadImage(loader, &back, name))
                sizes.emplace_back(back.width, back.height);
            else
                sizes.emplace_back(0, 0);
        }
    });
    ASSERT_EQ(run.harness.run(), 0);
    for (size_t i = 0; i < std::size(names); ++i) EXPECT_EQ(sizes[i], std::make_pair(8, 4)) << names[i];
}

TEST(ImageLoader, AllocateClampsWarnsAndReplacesAndFreeClears) {
    struct Case {
        int width, height;
        int got_width, got_height;
        bool weird;
    } cases[] = {{65536, 1, 65536, 1, true}, {70000, 1, 65536, 1, true}, {3, 5, 3, 5, false}, {-2, 4, 0, 4, true}};
    std::vector<std::pair<int, int>> sizes;
    std::vector<bool> has_pixels;
    LoaderRun run([&](ImageLoader* loader) {
        for (const Case& c : cases) {
            OwnedBitmap bitmap;
            loader->ops->AllocateImagePixels(loader, &bitmap, c.width, c.height);
            sizes.push_back({bitmap.pixel_width, bitmap.pixel_height});
            has_pixels.push_back(bitmap.pixels != nullptr);
            // Allocation also sets the drawn width to the buffer's width.
            EXPECT_EQ(bitmap.width, bitmap.pixel_width);
        }
        OwnedBitmap twice;
        loader->ops->AllocateImagePixels(loader, &twice, 2, 2);
        // The second allocation on a bitmap that already has pixels raises the one "already has
        // pixels" popup counted below.
        loader->ops->AllocateImagePixels(loader, &twice, 3, 3);  // the first buffer is freed
        loader->ops->FreeImagePixels(loader, &twice);
        EXPECT_EQ(twice.pixels, nullptr);
        // Freeing a null bitmap only writes a log line.
        loader->ops->FreeImagePixels(loader, nullptr);
    });
    ASSERT_EQ(run.harness.run(), 0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(sizes[i], std::make_pair(cases[i].got_width, cases[i].got_height)) << i;
        EXPECT_EQ(has_pixels[i], cases[i].got_width * cases[i].got_height > 0) << i;
        // The expected text puts the two numbers side by side with no separator, so 3 x 5 looks
        // for "(35)".
        const std::string weird = "ImageLoaderImp::AllocateImagePixels dimensions (" + std::to_string(cases[i].width) +
                                  std::to_string(cases[i].height) + ") seem weird.";
        EXPECT_EQ(boxes_containing(run.harness, weird), cases[i].weird ? 1 : 0) << weird;
    }
    EXPECT_EQ(boxes_containing(run.harness, "AllocateImagePixels bitmap already has pixels allocated!"), 1);
    EXPECT_TRUE(run.harness.logged("ImageLoader trying to free null bitmap."));
}

}  // namespace
}  // namespace mirvo::test
