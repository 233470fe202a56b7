// Reading and writing ".bms" files. The reader checks every count and rectangle
// against the file before it trusts them: a file may come from anywhere.
#include "image/bms_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "image/atlas_pack.h"
#include "image/pixel_buffer.h"
#include "image/png_codec.h"
#include "image/sequence_frames.h"
#include "runtime/log.h"

namespace mirvo::image {

using runtime::Popup;
using runtime::Print;

namespace {

// A cursor over a byte span. Every read first checks the remaining length and, if too short,
// returns false without moving, so a truncated file gives false instead of a read past the end.
// Values are copied in host byte order, matching the writers below.
class ByteReader {
  public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    size_t size() const { return size_; }
    // The position never exceeds the size, because skip and bytes only advance when count <=
    // left(), so this subtraction cannot wrap.
    size_t left() const { return size_ - position_; }
    const uint8_t* here() const { return data_ + position_; }
    bool skip(size_t count) {
        if (count > left()) return false;
        position_ += count;
        return true;
    }
    bool bytes(void* out, size_t count) {
        if (count > left()) return false;
        std::memcpy(out, here(), count);
        position_ += count;
        return true;
    }
    bool i32(int32_t& value) { return bytes(&value, 4); }
    bool f32(float& value) { return bytes(&value, 4); }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

// Compares at most count characters, folding only ASCII capitals. It returns true early once a
// shared terminator is reached. Example: "PNG\0" against "png" with count 4 matches P/p, N/n, G/g
// and then the two zero bytes.
bool same_ignoring_case(const char* a, const char* b, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
        if (a[i] == '\0') return true;
    }
    return true;
}

// True only for finite values from 0 to 1. Every texture coordinate read from a file must pass
// this.
bool in_unit_range(float value) { return std::isfinite(value) && value >= 0.0f && value <= 1.0f; }

// An RLE image: width, height, then runs of a count and one pixel (B, G, R, A) until
// the buffer is full; a run past the end is cut. False for a bad size or a file that
// ends before the image does.
bool read_rle_image(Bitmap* atlas, ByteReader& reader, PixelOrder order) {
    int32_t width = 0, height = 0;
    if (!reader.i32(width) || !reader.i32(height)) return false;
    if (!decoded_size_allowed(atlas, width, height, reader.size())) return false;
    uint32_t* pixels = allocate_decoded_pixels(width, height);
    if (pixels == nullptr) return false;
    const size_t total = size_t(width) * size_t(height);
    size_t filled = 0;
    while (filled < total) {
        uint8_t run[5];
        // A file that ends in the middle of a run stops the loop here, and the filled < total
        // check below rejects it.
        if (!reader.bytes(run, sizeof run)) break;
        uint8_t pixel[4] = {run[1], run[2], run[3], run[4]};  // B, G, R, A
        // Runs are stored B, G, R, A. For Rgba order, swapping bytes 0 and 2 gives R, G, B, A;
        // other orders keep the stored layout.
        if (order == PixelOrder::Rgba) std::swap(pixel[0], pixel[2]);
        uint32_t value;
        std::memcpy(&value, pixel, 4);
        // A run of count 0 writes nothing, and a run that overshoots is clipped at total. Example:
        // a 2x2 image with runs of 3 and then 5 fills 3 pixels, then 1, and drops the other 4.
        for (size_t i = 0; i < run[0] && filled < total; ++i) pixels[filled++] = value;
    }
    if (filled < total) {
        std::free(pixels);
        return false;
    }
    atlas->pixels = pixels;
    set_decoded_size(atlas, width, height);
    // An RLE atlas is always marked as having alpha, whatever its pixels hold.
    atlas->flags |= MV_BITMAP_HAS_ALPHA;
    return true;
}

// True only if fwrite took every byte. Integers and floats go out in host byte order.
bool write_all(std::FILE* file, const void* data, size_t size) {
    return std::fwrite(data, 1, size, file) == size;
}
bool write_i32(std::FILE* file, int32_t value) { return write_all(file, &value, 4); }
bool write_f32(std::FILE* file, float value) { return write_all(file, &value, 4); }

// The file's content after the header: frame records and the atlas as PNG.
bool write_body(std::FILE* file, const Bitmap* bitmap) {
    // Header: the magic with its zero byte (13 bytes), the frame count, and a four-byte format tag
    // that read_bms skips without looking at.
    const char format[4] = {'R', 'G', 'B', 'A'};
    bool ok = write_all(file, kBmsMagic, sizeof kBmsMagic) && write_i32(file, bitmap->frame_count) &&
              write_all(file, format, sizeof format);
    Print("Writing bitmap sequence atlas.");
    // The chunk name is padded with zeros to 8 bytes. The zero int after it is the 4 bytes
    // read_bms skips before the frame records.
    const char chunk[8] = {'A', 'T', 'L', 'A', 'S', 0, 0, 0};
    ok = ok && write_all(file, chunk, sizeof chunk) && write_i32(file, 0);
    for (int32_t i = 0; ok && i < bitmap->frame_count; ++i) {
        const Bitmap& frame = bitmap->frames[i];
        // A repeated frame may repeat one that is itself a repeat: the rectangle is
        // that of the frame at the end of the chain, which was packed.
        const Bitmap* owner = &frame;
        // The hop limit of frame_count stops a cycle of same_as pointers from looping forever.
        for (int32_t hops = 0; owner->same_as != nullptr && hops < bitmap->frame_count; ++hops)
            owner = owner->same_as;
        const BitmapHardwareData& rect = owner->hw;
        Print("Writing frame num %d - %d", i, int32_t(frame.current_frame));
        // Each record is eight four-byte fields (32 bytes, kBmsFrameRecordSize). Size, number and
        // rate come from the frame itself; only the rectangle comes from the owner.
        ok = write_i32(file, frame.width) && write_i32(file, frame.height) &&
             write_i32(file, int32_t(frame.current_frame)) && write_f32(file, frame.frame_rate) &&
             write_f32(file, rect.u_left) && write_f32(file, rect.v_top) && write_f32(file, rect.u_right) &&
             write_f32(file, rect.v_bottom);
    }
    const char encoding[4] = {'P', 'N', 'G', 0};
    ok = ok && write_all(file, encoding, sizeof encoding);
    // The PNG's length is known only after encoding. A zero is written as a placeholder and
    // patched by seeking back. Example: placeholder at 400 and end at 1404 give png_size 1000.
    const long size_at = std::ftell(file);
    ok = ok && size_at >= 0 && write_i32(file, 0);
    ok = ok && bitmap->atlas != nullptr && encode_png(bitmap->atlas, file, current_pixel_order());
    const long end = std::ftell(file);
    if (!ok || end < size_at + 4) return false;
    const int32_t png_size = int32_t(end - size_at - 4);
    return std::fseek(file, size_at, SEEK_SET) == 0 && write_i32(file, png_size) &&
           std::fseek(file, 0, SEEK_END) == 0;
}

}  // namespace

// Everything is built in the local `loaded`, and the caller's bitmap is touched only at the end,
// so each failure path leaves it as it was. Null data is read as empty and fails at the magic
// check.
bool read_bms(Bitmap* bitmap, const uint8_t* data, size_t size, const char* path) {
    if (bitmap == nullptr) return false;
    if (data == nullptr) size = 0;
    ByteReader reader(data, size);
    char magic[sizeof kBmsMagic];
    if (!reader.bytes(magic, sizeof magic) || std::memcmp(magic, kBmsMagic, sizeof magic) != 0) {
        Popup(MV_LEVEL_WARNING, "Bad header in bitmap sequence '%s'", path);
        return false;
    }
    int32_t frame_count = 0;
    // Nine zeroed bytes hold the 8 read, so the chunk name is always terminated for strcmp and the
    // popups.
    char chunk[9] = {};
    if (!reader.i32(frame_count) || !reader.skip(4) || !reader.bytes(chunk, 8)) {
        Popup(MV_LEVEL_WARNING, "Bad header in bitmap sequence '%s'", path);
        return false;
    }
    if (std::strcmp(chunk, "ATLAS") != 0) {
        Popup(MV_LEVEL_WARNING, "unimplemented chunk: '%s'", chunk);
        return false;
    }
    // The frame records must lie inside the file before any is allocated.
    if (!reader.skip(4) || frame_count < 0 || size_t(frame_count) > reader.left() / kBmsFrameRecordSize) {
        Popup(MV_LEVEL_WARNING, "Bitmap sequence '%s' claims %d frames, more than the file holds.", path,
              frame_count);
        return false;
    }
    Bitmap loaded{};
    if (!replace_frames(&loaded, frame_count)) return false;
    for (int32_t i = 0; i < frame_count; ++i) {
        Bitmap& frame = loaded.frames[i];
        int32_t number = 0;
        // The results go unchecked because the test above guarantees frame_count records' worth of
        // bytes remain.
        reader.i32(frame.width);
        reader.i32(frame.height);
        reader.i32(number);
        reader.f32(frame.frame_rate);
        reader.f32(frame.hw.u_left);
        reader.f32(frame.hw.v_top);
        reader.f32(frame.hw.u_right);
        reader.f32(frame.hw.v_bottom);
        frame.current_frame = uint32_t(number);
        const BitmapHardwareData& r = frame.hw;
        const bool inside = in_unit_range(r.u_left) && in_unit_range(r.v_top) && in_unit_range(r.u_right) &&
                            in_unit_range(r.v_bottom) && r.u_left <= r.u_right && r.v_top <= r.v_bottom;
        // Only a rectangle inside 0..1 and not inverted is accepted. A zero-area rectangle and a
        // zero size still pass.
        if (frame.width < 0 || frame.height < 0 || !inside) {
            Popup(MV_LEVEL_WARNING, "Frame %d of bitmap sequence '%s' lies outside its atlas.", i, path);
            free_sequence(&loaded);
            return false;
        }
    }
    // A null path gives the name "atlas:".
    const std::string atlas_name = std::string("atlas:") + (path != nullptr ? path : "");
    loaded.atlas = new_atlas_record(atlas_name.c_str());
    if (loaded.atlas == nullptr) {
        free_sequence(&loaded);
        return false;
    }
    char encoding[5] = {};
    bool decoded = false;
    // If the four-byte encoding tag is missing, decoded stays false and the failure path below
    // runs.
    if (reader.bytes(encoding, 4)) {
        const PixelOrder order = current_pixel_order();
        // All 4 bytes are compared, so the tag must be "rle" or "png", in any case, followed by a
        // zero byte. The "PNG\0" that write_body writes matches.
        if (same_ignoring_case(encoding, "rle", 4)) {
            decoded = read_rle_image(loaded.atlas, reader, order);
        } else if (same_ignoring_case(encoding, "png", 4)) {
            int32_t png_size = 0;
            // The stated PNG length must be non-negative and fit in the remaining bytes before
            // decode_png sees the pointer. The decode must also leave pixels.
            decoded = reader.i32(png_size) && png_size >= 0 && size_t(png_size) <= reader.left() &&
                      decode_png(loaded.atlas, reader.here(), size_t(png_size), order) &&
                      loaded.atlas->pixels != nullptr;
        } else {
            Popup(MV_LEVEL_WARNING, "encoding: '%s'", encoding);
        }
    }
    if (!decoded) {
        Popup(MV_LEVEL_WARNING, "unimplemented chunk: '%s'", chunk);
        free_sequence(&loaded);
        return false;
    }
    // Each frame gets the shared atlas, and its flags are replaced wholesale by the atlas's alpha
    // bit alone.
    loaded.atlas->state = MV_BITMAP_READY;
    for (int32_t i = 0; i < frame_count; ++i) {
        loaded.frames[i].atlas = loaded.atlas;
        loaded.frames[i].flags = loaded.atlas->flags & MV_BITMAP_HAS_ALPHA;
    }
    // Only here is the old content freed. Ownership of loaded's frames and atlas moves to the
    // caller's bitmap.
    free_sequence(bitmap);
    bitmap->frames = loaded.frames;
    bitmap->frame_count = loaded.frame_count;
    bitmap->atlas = loaded.atlas;
    return true;
}

bool MVI_SaveBitmapSequence(Bitmap* bitmap, const char* path) {
    if (path == nullptr) path = "";
    if (bitmap == nullptr || bitmap->frames == nullptr || bitmap->frame_count <= 0) {
        Popup(MV_LEVEL_WARNING, "MVI_SaveBitmapSequence: trying to save invalid bitmap to '%s'.", path);
        return false;
    }
    // Only frames with no same_as are packed. Repeats get their rectangle by following the chain
    // in write_body.
    std::vector<Bitmap*> unique;
    for (int32_t i = 0; i < bitmap->frame_count; ++i)
        if (bitmap->frames[i].same_as == nullptr) unique.push_back(&bitmap->frames[i]);
    // The old atlas is freed before packing, so after a failed packing the bitmap is left with a
    // null atlas.
    free_atlas(bitmap->atlas);
    bitmap->atlas = new_atlas_record("atlas");
    // The file holds the atlas form only, so the frames are always packed for it.
    if (bitmap->atlas == nullptr ||
        !MVI_PackBitmaps(bitmap->atlas, unique.data(), int32_t(unique.size()))) {
        free_atlas(bitmap->atlas);
        bitmap->atlas = nullptr;
        Popup(MV_LEVEL_WARNING, "MVI_SaveBitmapSequence: bitmaps didn't fit into atlas, not creating file '%s'.",
              path);
        return false;
    }
    const std::string temporary = std::string(path) + ".part";
    // An empty path still gets packed above, but opens no file and fails here.
    std::FILE* file = path[0] != '\0' ? std::fopen(temporary.c_str(), "wb") : nullptr;
    const char* name = bitmap->name != nullptr ? bitmap->name : "";
    if (file == nullptr) {
        Popup(MV_LEVEL_WARNING, "Unable to save bitmap sequence '%s' to file '%s'", name, path);
        return false;
    }
    const bool written = write_body(file, bitmap);
    // The file is closed even when writing failed. A failed close counts as a failure, since
    // buffered bytes are flushed there.
    const bool closed = std::fclose(file) == 0;
    // Any failure removes the ".part" file and leaves the file at path untouched.
    if (!written || !closed || std::rename(temporary.c_str(), path) != 0) {
        std::remove(temporary.c_str());
        Popup(MV_LEVEL_WARNING, "Unable to save bitmap sequence '%s' to file '%s'", name, path);
        return false;
    }
    return true;
}

}  // namespace mirvo::image
