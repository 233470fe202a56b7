// ".bms" files: a sequence written and read back with every field equal, repeated
// frames found by the optimiser and stored once, the RLE encoding, and files that lie
// (counts past the end, rectangles outside the atlas, an atlas that does not decode,
// chunks the reader does not know).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "image/atlas_pack.h"
#include "image/bitmap_sequence.h"
#include "image/bms_format.h"
#include "image/sequence_frames.h"
#include "image_test_support.h"
#include "message_capture.h"

namespace mirvo::test {
namespace {

namespace stdfs = std::filesystem;

// A sequence record that frees its frames and atlas.
struct Sequence : Bitmap {
    // Bitmap{} zeroes every inherited field before the label is copied in, and the destructor
    // releases that copy with std::free after free_sequence has run on the record.
    explicit Sequence(const char* label = "walk") : Bitmap{} { name = image::copy_name(label); }
    ~Sequence() {
        image::free_sequence(this);
        std::free(name);
    }
    // A copy would run the destructor twice on the same frames and name, so copying is deleted.
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
};

// Frame i: w x h pixels of the colour (seed, x, y, 255); number 3 + i.
void fill_frame(Bitmap& frame, int32_t w, int32_t h, uint8_t seed, int32_t number) {
    // The size is computed in size_t, so w * h * 4 is not multiplied in 32-bit int.
    frame.pixels = static_cast<uint32_t*>(std::malloc(size_t(w) * h * 4));
    frame.width = frame.pixel_width = w;
    frame.height = frame.pixel_height = h;
    frame.current_frame = uint32_t(number);
    frame.frame_rate = 30.0f;
    frame.flags = MV_BITMAP_HAS_ALPHA;
    // Each pixel packs the seed in the low byte, 7x above it, 5y above that and 0xFF on top; for
    // example seed 40 at x = 2, y = 3 gives 0xFF0F0E28. Two frames given the same size and seed
    // hold identical pixels, which is how the tests make repeats.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            frame.pixels[size_t(y) * w + x] = uint32_t(seed) | uint32_t(x * 7) << 8 | uint32_t(y * 5) << 16 | 0xFF000000u;
}

// The folder name joins gtest's random seed and the test name, so tests do not share a folder.
// Anything left from an earlier run is removed before the folder is made, and the destructor
// removes it all again.
struct TempFolder {
    stdfs::path path;
    TempFolder() {
        path = stdfs::temp_directory_path() / ("mirvo_bms_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                               "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        stdfs::remove_all(path);
        stdfs::create_directories(path);
    }
    ~TempFolder() { stdfs::remove_all(path); }
};

// The whole file is read into memory and its path is passed as the name, which is why the read
// atlas is named "atlas:" followed by the path.
bool read_file(const stdfs::path& path, Bitmap* bitmap) {
    const std::vector<uint8_t> bytes = file_bytes(path);
    return image::read_bms(bitmap, bytes.data(), bytes.size(), path.c_str());
}

TEST(BmsFormat, WrittenAndReadBackWithEveryFieldEqual) {
    MessageCapture messages;
    TempFolder folder;
    Sequence written;
    // Five zeroed frame records are made; fill_frame then gives each one its pixels and fields.
    ASSERT_TRUE(image::replace_frames(&written, 5));
    fill_frame(written.frames[0], 12, 9, 1, 3);
    fill_frame(written.frames[1], 12, 9, 40, 4);
    fill_frame(written.frames[2], 7, 15, 80, 5);  // frames may differ in size
    fill_frame(written.frames[3], 12, 9, 1, 6);   // the same picture as frame 0
    fill_frame(written.frames[4], 12, 9, 40, 9);  // ... and as frame 1, after a gap in the numbers
    written.frames[2].frame_rate = 12.5f;
    // The optimiser links frame 3 to frame 0 and frame 4 to frame 1 through same_as, since their
    // sizes and seeds match.
    image::optimise_sequence(&written);
    EXPECT_EQ(written.frames[3].same_as, &written.frames[0]);
    EXPECT_EQ(written.frames[4].same_as, &written.frames[1]);
    EXPECT_EQ(written.frames[3].pixels, nullptr) << "a repeated frame keeps no pixels of its own";
    EXPECT_TRUE(messages.said("Frames #0004 and #0001 match."));
    EXPECT_TRUE(messages.said("Frames #0003 and #0000 match."));

    const stdfs::path file = folder.path / "walk.bms";
    ASSERT_TRUE(image::MVI_SaveBitmapSequence(&written, file.c_str()));
    // Frames 0, 1 and 2 are the only ones with their own pixels (12x9, 12x9 and 7x15), and they
    // are packed into one 32x64 atlas.
    EXPECT_TRUE(messages.said("Successfully packed 3 bitmaps into 32x64 atlas.")) << "three pictures packed";
    // A successful save leaves no ".part" file beside the result.
    EXPECT_FALSE(stdfs::exists(file.string() + ".part"));

    // A different label makes sure the read does not simply keep the name the record already had.
    Sequence read("again");
    ASSERT_TRUE(read_file(file, &read));
    ASSERT_EQ(read.frame_count, 5);
    ASSERT_NE(read.atlas, nullptr);
    EXPECT_EQ(std::string(read.atlas->name), "atlas:" + file.string());
    EXPECT_EQ(read.atlas->pack_mode, 3);
    EXPECT_EQ(read.atlas->state, MV_BITMAP_READY);
    for (int32_t i = 0; i < 5; ++i) {
        const Bitmap& out = written.frames[i];
        const Bitmap& in = read.frames[i];
        // A repeated frame is stored as the rectangle of the frame it repeats, so its texture
        // coordinates are compared against that frame.
        const Bitmap& packed = out.same_as != nullptr ? *out.same_as : out;
        EXPECT_EQ(in.width, out.width) << i;
        EXPECT_EQ(in.height, out.height) << i;
        EXPECT_EQ(in.current_frame, out.current_frame) << i;
        EXPECT_EQ(in.frame_rate, out.frame_rate) << i;
        EXPECT_EQ(in.hw.u_left, packed.hw.u_left) << i;
        EXPECT_EQ(in.hw.v_top, packed.hw.v_top) << i;
        EXPECT_EQ(in.hw.u_right, packed.hw.u_right) << i;
        EXPECT_EQ(in.hw.v_bottom, packed.hw.v_bottom) << i;
        EXPECT_EQ(in.atlas, read.atlas) << i;
    }
    // Both atlases must match in size and then byte for byte over width x height x 4 bytes.
    ASSERT_EQ(read.atlas->width, written.atlas->width);
    ASSERT_EQ(read.atlas->height, written.atlas->height);
    EXPECT_EQ(std::memcmp(read.atlas->pixels, written.atlas->pixels,
                          size_t(read.atlas->width) * read.atlas->height * 4),
              0);
}

// Seeds 10, 12 and 14 step by 2, so frame 2 matches frame 1 but not frame 0. This sets up a chain,
// 2 to 1 to 0, that the writer has to follow all the way to the one packed picture.
TEST(BmsFormat, ARepeatOfARepeatTakesTheRectangleOfThePackedFrame) {
    TempFolder folder;
    Sequence written;
    ASSERT_TRUE(image::replace_frames(&written, 3));
    fill_frame(written.frames[0], 4, 4, 10, 0);
    fill_frame(written.frames[1], 4, 4, 12, 1);  // within 3 of frame 0
    fill_frame(written.frames[2], 4, 4, 14, 2);  // within 3 of frame 1, not of frame 0
    image::optimise_sequence(&written);
    ASSERT_EQ(written.frames[2].same_as, &written.frames[1]);
    ASSERT_EQ(written.frames[1].same_as, &written.frames[0]);
    const stdfs::path file = folder.path / "chain.bms";
    ASSERT_TRUE(image::MVI_SaveBitmapSequence(&written, file.c_str()));
    Sequence read;
    ASSERT_TRUE(read_file(file, &read));
    for (int32_t i = 1; i < 3; ++i) {
        EXPECT_EQ(read.frames[i].hw.u_left, read.frames[0].hw.u_left) << i;
        EXPECT_EQ(read.frames[i].hw.u_right, read.frames[0].hw.u_right) << i;
        // A zero u_right would mean an empty default rectangle was copied, not frame 0's.
        EXPECT_GT(read.frames[i].hw.u_right, 0.0f) << i;
    }
}

// Three failures are checked here: a sequence with no frames, a single frame 4093 pixels wide that
// the packer cannot place, and a target folder that does not exist.
TEST(BmsFormat, NothingIsWrittenWhenTheFramesDoNotFitOrThereAreNone) {
    MessageCapture messages;
    TempFolder folder;
    const stdfs::path file = folder.path / "big.bms";
    Sequence empty;
    EXPECT_FALSE(image::MVI_SaveBitmapSequence(&empty, file.c_str()));
    EXPECT_TRUE(messages.said("MVI_SaveBitmapSequence: trying to save invalid bitmap to '" + file.string() + "'."));
    Sequence wide;
    ASSERT_TRUE(image::replace_frames(&wide, 1));
    fill_frame(wide.frames[0], 4093, 1, 1, 0);
    EXPECT_FALSE(image::MVI_SaveBitmapSequence(&wide, file.c_str()));
    EXPECT_TRUE(messages.said("MVI_SaveBitmapSequence: bitmaps didn't fit into atlas, not creating file '" +
                              file.string() + "'."));
    // When packing fails, no atlas is left attached to the sequence.
    EXPECT_EQ(wide.atlas, nullptr);
    Sequence fine;
    ASSERT_TRUE(image::replace_frames(&fine, 1));
    fill_frame(fine.frames[0], 4, 4, 1, 0);
    // The "missing" folder is never created, so opening the file fails.
    const stdfs::path nowhere = folder.path / "missing" / "walk.bms";
    EXPECT_FALSE(image::MVI_SaveBitmapSequence(&fine, nowhere.c_str()));
    EXPECT_TRUE(messages.said("Unable to save bitmap sequence 'walk' to file '" + nowhere.string() + "'"));
    // Nothing at all may be left in the folder, neither a finished file nor a partial one.
    EXPECT_TRUE(stdfs::is_empty(folder.path)) << "no file, partial or whole, is left";
}

// --- files made by hand --------------------------------------------------------------

struct Frame {
    // The fields are listed in the order frame() writes them: three int32 values and then five
    // floats, 32 bytes per frame.
    int32_t width, height, number;
    float rate, left, top, right, bottom;
};

// FileBuilder builds files by hand. The header is the magic, the frame count, a 4-byte "RGBA", an
// 8-byte chunk name and a zero int32. The frames follow, then the atlas encoding tag and its data.
class FileBuilder {
  public:
    FileBuilder& header(int32_t frame_count, const char* chunk = "ATLAS") {
        bytes_.insert(bytes_.end(), image::kBmsMagic, image::kBmsMagic + sizeof image::kBmsMagic);
        i32(frame_count);
        text("RGBA", 4);
        text(chunk, 8);
        return i32(0);
    }
    FileBuilder& frame(const Frame& f) {
        i32(f.width).i32(f.height).i32(f.number);
        for (float v : {f.rate, f.left, f.top, f.right, f.bottom}) raw(&v, 4);
        return *this;
    }
    // The value is padded with zeros to size bytes, or cut short if it is longer; a value exactly
    // size long gets no terminator.
    FileBuilder& text(const char* value, size_t size) {
        std::vector<char> field(size, 0);
        std::memcpy(field.data(), value, std::min(size, std::strlen(value)));
        return raw(field.data(), size);
    }
    // Values are written in host byte order.
    FileBuilder& i32(int32_t value) { return raw(&value, 4); }
    FileBuilder& raw(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes_.insert(bytes_.end(), p, p + size);
        return *this;
    }
    // An RLE image, runs of at most 255 pixels given as B, G, R, A.
    FileBuilder& rle(int32_t width, int32_t height, const std::vector<uint32_t>& bgra) {
        text("RLE", 4).i32(width).i32(height);
        for (size_t i = 0; i < bgra.size();) {
            size_t run = 1;
            while (i + run < bgra.size() && run < 255 && bgra[i + run] == bgra[i]) ++run;
            bytes_.push_back(uint8_t(run));
            raw(&bgra[i], 4);
            i += run;
        }
        return *this;
    }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

  private:
    std::vector<uint8_t> bytes_;
};

// "made.bms" is the name that appears in every message these tests expect.
bool read_bytes(const std::vector<uint8_t>& bytes, Bitmap* bitmap) {
    return image::read_bms(bitmap, bytes.data(), bytes.size(), "made.bms");
}

TEST(BmsFormat, ReadsTheRleEncodingInEitherCaseAndRunsAcrossRows) {
    // 300 pixels of one colour in 20 x 15 (runs of 255 and 45 crossing rows), then
    // the last row in another.
    std::vector<uint32_t> bgra(20 * 16, 0x80112233u);
    // Index 300 is the first pixel of row 15 in a 20-wide image.
    for (int x = 0; x < 20; ++x) bgra[300 + x] = 0xFF445566u;
    for (const char* encoding : {"RLE", "rle"}) {
        FileBuilder file;
        file.header(1).frame({20, 16, 0, 30.0f, 0.0f, 0.0f, 1.0f, 1.0f}).rle(20, 16, bgra);
        std::vector<uint8_t> bytes = file.bytes();
        // The encoding tag starts at 13 + 4 + 4 + 8 + 4 + 32 = 65, just after the one frame. Only
        // 3 bytes are replaced, so its zero fourth byte stays.
        std::memcpy(bytes.data() + 13 + 4 + 4 + 8 + 4 + 32, encoding, 3);
        Sequence read;
        ASSERT_TRUE(read_bytes(bytes, &read)) << encoding;
        ASSERT_EQ(read.atlas->width, 20);
        ASSERT_EQ(read.atlas->height, 16);
        const image::PixelOrder order = image::current_pixel_order();
        // (19, 14) is pixel 299, the last of the first colour, and (0, 15) is pixel 300, the first
        // of the second. Each spot sits at the end of a run that crosses rows.
        EXPECT_EQ(pixel_at(*read.atlas, 19, 14, order), (Rgba{0x11, 0x22, 0x33, 0x80})) << encoding;
        EXPECT_EQ(pixel_at(*read.atlas, 0, 15, order), (Rgba{0x44, 0x55, 0x66, 0xFF})) << encoding;
    }
}

TEST(BmsFormat, ReadsAPngEncodingWrittenInLowerCase) {
    TempFolder folder;
    Sequence written;
    ASSERT_TRUE(image::replace_frames(&written, 1));
    fill_frame(written.frames[0], 6, 6, 1, 0);
    const stdfs::path file = folder.path / "lower.bms";
    ASSERT_TRUE(image::MVI_SaveBitmapSequence(&written, file.c_str()));
    std::vector<uint8_t> bytes = file_bytes(file);
    const size_t encoding_at = 13 + 4 + 4 + 8 + 4 + 32;
    // The saver writes the tag "PNG" with a trailing zero.
    ASSERT_EQ(std::memcmp(bytes.data() + encoding_at, "PNG", 4), 0);
    std::memcpy(bytes.data() + encoding_at, "png", 3);
    Sequence read;
    EXPECT_TRUE(read_bytes(bytes, &read));
}

TEST(BmsFormat, RefusesFilesThatLieAndKeepsWhatTheBitmapHad) {
    const std::vector<uint32_t> one_pixel = {0xFF000000u};
    const Frame good = {1, 1, 0, 30.0f, 0.0f, 0.0f, 1.0f, 1.0f};
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* message;
    } cases[] = {
        {"a wrong magic", FileBuilder().text("MV_Bm_Seq_v2", 13).bytes(), "Bad header in bitmap sequence 'made.bms'"},
        {"a file that ends in the header", FileBuilder().text("MV_Bm_Seq_v1", 13).i32(1).bytes(),
         "Bad header in bitmap sequence 'made.bms'"},
        {"a FRAME chunk", FileBuilder().header(1, "FRAME").frame(good).rle(1, 1, one_pixel).bytes(),
         "unimplemented chunk: 'FRAME'"},
        {"more frames than the file holds", FileBuilder().header(1000000).frame(good).rle(1, 1, one_pixel).bytes(),
         "Bitmap sequence 'made.bms' claims 1000000 frames, more than the file holds."},
        {"a negative frame count", FileBuilder().header(-1).rle(1, 1, one_pixel).bytes(),
         "Bitmap sequence 'made.bms' claims -1 frames, more than the file holds."},
        {"a rectangle past the atlas",
         FileBuilder().header(1).frame({1, 1, 0, 30.0f, 0.5f, 0.0f, 1.5f, 1.0f}).rle(1, 1, one_pixel).bytes(),
         "Frame 0 of bitmap sequence 'made.bms' lies outside its atlas."},
        {"a rectangle turned inside out",
         FileBuilder().header(1).frame({1, 1, 0, 30.0f, 0.8f, 0.0f, 0.2f, 1.0f}).rle(1, 1, one_pixel).bytes(),
         "Frame 0 of bitmap sequence 'made.bms' lies outside its atlas."},
        {"an unknown encoding", FileBuilder().header(1).frame(good).text("JPG", 4).bytes(), "encoding: 'JPG'"},
        {"an atlas that does not decode", FileBuilder().header(1).frame(good).text("PNG", 4).i32(8).text("notapng", 8).bytes(),
         "unimplemented chunk: 'ATLAS'"},
        {"a PNG size past the end", FileBuilder().header(1).frame(good).text("PNG", 4).i32(1 << 30).bytes(),
         "unimplemented chunk: 'ATLAS'"},
        {"an RLE image cut short", FileBuilder().header(1).frame(good).text("RLE", 4).i32(2).i32(2).i32(0).bytes(),
         "unimplemented chunk: 'ATLAS'"},
    };
    for (const Case& c : cases) {
        MessageCapture messages;
        Sequence read;
        EXPECT_FALSE(read_bytes(c.bytes, &read)) << c.what;
        // On failure, the first captured message is printed to show what was said instead.
        EXPECT_TRUE(messages.said(c.message)) << c.what << ": " << (messages.all().empty() ? "" : messages.all()[0]);
        // After each refusal the record must still have no frames and no atlas.
        EXPECT_EQ(read.frame_count, 0) << c.what;
        EXPECT_EQ(read.frames, nullptr) << c.what;
        EXPECT_EQ(read.atlas, nullptr) << c.what;
    }
}

}  // namespace
}  // namespace mirvo::test
