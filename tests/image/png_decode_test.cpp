// The PNG decoder against libpng's simplified decode of every image of the PNG
// suite (all colour types and depths, interlaced, palettes, transparency), in both
// byte orders; damaged and lying files fail cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <zlib.h>

#include "image/png_codec.h"
#include "image_test_support.h"

namespace mirvo::test {
namespace {

namespace stdfs = std::filesystem;
using image::PixelOrder;

bool has_chunk(const std::vector<uint8_t>& bytes, const char* type) {
    return std::search(bytes.begin(), bytes.end(), type, type + 4) != bytes.end();
}

std::vector<stdfs::path> suite_files() {
    std::vector<stdfs::path> files;
    for (const char* folder : {"png/suite", "png/suite/interlaced"}) {
        const stdfs::path dir = stdfs::path(shared_testdata()) / folder;
        if (!stdfs::exists(dir)) continue;
        for (const auto& entry : stdfs::directory_iterator(dir))
            if (entry.path().extension() == ".png") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(PngDecode, EverySuiteImageMatchesTheReferenceInBothOrders) {
    MIRVO_REQUIRE_TESTDATA();
    const auto files = suite_files();
    ASSERT_FALSE(files.empty());
    for (const auto& path : files) {
        const auto bytes = file_bytes(path);
        const int bit_depth = bytes[24], colour_type = bytes[25];
        const bool trns = has_chunk(bytes, "tRNS");
        const bool grey_only = colour_type == 0 && !trns;
        const bool alpha = (colour_type & 4) || trns || grey_only;
        // 16-bit samples are cut to 8 bits here and rounded by the reference.
        const int tolerance = bit_depth == 16 || has_chunk(bytes, "gAMA") ? 1 : 0;
        // libpng's simplified decode has two blind spots on 16-bit files: it takes
        // samples without a gAMA chunk as linear (here such a file counts as gamma
        // 1/2.2), and it decodes some interlaced ones wrongly. A 16-bit file is
        // therefore compared with two references and must match one: itself with a
        // gAMA chunk of 1/2.2 put after the header, and, when interlaced, its
        // non-interlaced twin (the same picture) with its gAMA set to 1/2.2.
        std::vector<std::vector<uint8_t>> references = {bytes};
        if (bit_depth == 16) {
            std::vector<uint8_t> chunk = {0, 0, 0, 4, 'g', 'A', 'M', 'A', 0, 0, 0xB1, 0x8F};  // 45455
            const uint32_t crc = static_cast<uint32_t>(crc32(0, chunk.data() + 4, 8));
            for (int i = 0; i < 4; ++i) chunk.push_back(uint8_t(crc >> (24 - 8 * i)));
            if (!has_chunk(bytes, "gAMA")) references[0].insert(references[0].begin() + 33, chunk.begin(), chunk.end());
            const stdfs::path twin = path.parent_path() / path.filename().string().substr(1);
            if (bytes[28] == 1 && stdfs::exists(twin)) {
                auto twin_bytes = file_bytes(twin);
                const auto gama = std::search(twin_bytes.begin(), twin_bytes.end(), "gAMA", "gAMA" + 4);
                if (gama != twin_bytes.end()) std::copy(chunk.begin() + 4, chunk.end(), gama);
                references.push_back(twin_bytes);
            }
        }
        for (PixelOrder order : {PixelOrder::Rgba, PixelOrder::Bgra}) {
            OwnedBitmap bitmap;
            ASSERT_TRUE(image::decode_png(&bitmap, bytes.data(), bytes.size(), order)) << path;
            EXPECT_EQ(bitmap.pixel_width, bitmap.width);
            EXPECT_EQ((bitmap.flags & MV_BITMAP_HAS_ALPHA) != 0, alpha) << path;
            EXPECT_TRUE(bitmap.flags & MV_BITMAP_RELOADABLE);
            int worst = 255;
            for (const auto& reference : references) {
                const ReferenceImage expected = reference_png(reference, grey_only);
                ASSERT_TRUE(expected.ok) << path;
                ASSERT_EQ(bitmap.width, expected.width) << path;
                ASSERT_EQ(bitmap.height, expected.height) << path;
                int distance = 0;
                for (int y = 0; y < bitmap.height; ++y)
                    for (int x = 0; x < bitmap.width; ++x) {
                        // The colour of a fully transparent pixel is the reference's
                        // own choice (it composes in linear values): alpha only there.
                        const Rgba want = expected.pixels[size_t(y) * expected.width + x];
                        const Rgba got = pixel_at(bitmap, x, y, order);
                        distance = std::max(distance, channel_distance(got, want, true) * (want.a != 0 || got.a != 0));
                    }
                worst = std::min(worst, distance);
            }
            EXPECT_LE(worst, tolerance) << path << (order == PixelOrder::Bgra ? " BGRA" : " RGBA");
        }
    }
}

TEST(PngDecode, GreyBecomesWhiteWithTheGreyAsAlphaAndRgbIsOpaque) {
    MIRVO_REQUIRE_TESTDATA();
    const stdfs::path suite = stdfs::path(shared_testdata()) / "png/suite";
    OwnedBitmap grey;
    auto bytes = file_bytes(suite / "basn0g08.png");
    ASSERT_TRUE(image::decode_png(&grey, bytes.data(), bytes.size(), PixelOrder::Rgba));
    const Rgba corner = pixel_at(grey, 31, 31, PixelOrder::Rgba);
    EXPECT_EQ(corner.r, 255);
    EXPECT_EQ(corner.b, 255);
    OwnedBitmap rgb;
    bytes = file_bytes(suite / "basn2c08.png");
    ASSERT_TRUE(image::decode_png(&rgb, bytes.data(), bytes.size(), PixelOrder::Bgra));
    EXPECT_FALSE(rgb.flags & MV_BITMAP_HAS_ALPHA);
    for (int y = 0; y < rgb.height; ++y)
        for (int x = 0; x < rgb.width; ++x) ASSERT_EQ(pixel_at(rgb, x, y, PixelOrder::Bgra).a, 255);
}

// Files that are not whole images fail and leave no buffer; the others decode.
TEST(PngDecode, DamagedFilesFailWithoutABuffer) {
    MIRVO_REQUIRE_TESTDATA();
    const stdfs::path broken = stdfs::path(shared_testdata()) / "png/broken";
    ASSERT_TRUE(stdfs::exists(broken));
    const std::vector<std::string> must_fail = {"invalid-zlib.png", "huge_IDAT.png", "invalid-crc32.png",
                                                "badadler.png"};
    for (const auto& entry : stdfs::directory_iterator(broken)) {
        const auto bytes = file_bytes(entry.path());
        OwnedBitmap bitmap;
        const bool decoded = image::decode_png(&bitmap, bytes.data(), bytes.size(), PixelOrder::Rgba);
        EXPECT_EQ(decoded, bitmap.pixels != nullptr) << entry.path();
        if (!decoded) {
            EXPECT_EQ(bitmap.width, 0) << entry.path();
        }
        const std::string name = entry.path().filename().string();
        if (std::find(must_fail.begin(), must_fail.end(), name) != must_fail.end()) {
            EXPECT_FALSE(decoded) << name;
        }
    }
}

TEST(PngDecode, TruncatedAndLyingFilesFail) {
    MIRVO_REQUIRE_TESTDATA();
    const auto whole = file_bytes(stdfs::path(shared_testdata()) / "png/suite/basn6a08.png");
    for (size_t length : {size_t(0), size_t(3), size_t(8), size_t(20), size_t(40), whole.size() / 2,
                          whole.size() - 13}) {
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(length));
        OwnedBitmap bitmap;
        EXPECT_FALSE(image::decode_png(&bitmap, cut.data(), cut.size(), PixelOrder::Rgba)) << length;
        EXPECT_EQ(bitmap.pixels, nullptr);
        OwnedBitmap size_only;
        if (length < 33) {
            EXPECT_FALSE(image::read_png_dimensions(&size_only, cut.data(), cut.size())) << length;
        }
    }
    // A header announcing 60000 x 60000 pixels over a few bytes of data. libpng checks
    // the header's CRC, so it is patched with the one the new size needs.
    std::vector<uint8_t> lying = whole;
    const uint8_t size[8] = {0, 0, 0xEA, 0x60, 0, 0, 0xEA, 0x60};
    std::memcpy(lying.data() + 16, size, 8);
    const uint32_t crc = static_cast<uint32_t>(crc32(0, lying.data() + 12, 17));
    for (int i = 0; i < 4; ++i) lying[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    OwnedBitmap bitmap;
    EXPECT_FALSE(image::decode_png(&bitmap, lying.data(), lying.size(), PixelOrder::Rgba));
    EXPECT_EQ(bitmap.pixels, nullptr);
    OwnedBitmap size_only;
    EXPECT_TRUE(image::read_png_dimensions(&size_only, lying.data(), lying.size()));
    EXPECT_EQ(size_only.width, 60000);
    EXPECT_EQ(size_only.flags & (MV_BITMAP_HAS_ALPHA | MV_BITMAP_RELOADABLE), MV_BITMAP_RELOADABLE);
}

}  // namespace
}  // namespace mirvo::test
