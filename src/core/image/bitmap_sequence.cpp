// Numbered frames, the optimiser, the ".bms" flow and the frames' set-up.
#include "image/bitmap_sequence.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data/dataman.h"
#include "fs/get_path.h"
#include "fs/open_files.h"
#include "fs/search_paths.h"
#include "image/bms_format.h"
#include "image/image_loaders.h"
#include "image/pixels_match.h"
#include "image/sequence_frames.h"
#include "image/size_options.h"
#include "runtime/boot_config.h"
#include "runtime/log.h"

namespace mirvo::image {

using runtime::Popup;
using runtime::Print;

namespace {

// Numbers are tried from 0 to 999. After the first frame is found, 5 misses in a row end the scan;
// once a miss has been followed by another hit, 100 are allowed.
constexpr int32_t kLastNumber = 999;
constexpr int32_t kMissesBeforeGap = 5;
constexpr int32_t kMissesAfterGap = 100;

// Plugs the core file system into the sequence code. A file counts as present when it opens for
// reading.
class CoreFiles final : public SequenceFiles {
  public:
    bool opens(const std::string& name) override {
        FileHandle* file = fs::OpenFile(name.c_str(), "rb");
        if (file == nullptr) return false;
        fs::CloseFile(file);
        return true;
    }
    bool load_image(Bitmap* frame, const std::string& name) override {
        return LoadImage(frame, name.c_str());
    }
    bool read_all(const std::string& name, std::vector<uint8_t>& bytes) override {
        FileHandle* file = fs::OpenFile(name.c_str(), "rb");
        if (file == nullptr) return false;
        // A negative size is read as empty. The vector is shrunk to what was actually read, and a
        // short read still returns true.
        bytes.assign(size_t(file->size > 0 ? file->size : 0), 0);
        const int32_t read = bytes.empty() ? 0 : fs::ReadFileItems(bytes.data(), 1, int32_t(bytes.size()), file);
        fs::CloseFile(file);
        bytes.resize(size_t(read > 0 ? read : 0));
        return true;
    }
};

CoreFiles g_core_files;

// The pattern with its '*' replaced by the number in four digits.
std::string numbered(const std::string& pattern, int32_t number) {
    char digits[16];
    // "%.4d" pads to four digits: 7 gives "0007", 1234 stays "1234". A pattern without '*' comes
    // back unchanged.
    std::snprintf(digits, sizeof digits, "%.4d", number);
    std::string name = pattern;
    const size_t star = name.find('*');
    if (star != std::string::npos) name.replace(star, 1, digits);
    return name;
}

bool ends_with(const std::string& text, const char* suffix) {
    const size_t length = std::strlen(suffix);
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

// The name with a trailing ".bms" (any case) taken off.
std::string without_bms(const char* name) {
    // The test ignores case: "walk.BMS" gives "walk", and "walk.png" is kept whole.
    std::string base = name;
    if (base.size() >= 4) {
        std::string tail = base.substr(base.size() - 4);
        for (char& c : tail) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (tail == ".bms") base.resize(base.size() - 4);
    }
    return base;
}

}  // namespace

SequenceFiles& core_sequence_files() { return g_core_files; }

bool load_numbered_frames(Bitmap* bitmap, const char* pattern, SequenceFiles& files) {
    if (bitmap == nullptr || pattern == nullptr) return false;
    int32_t first = -1, count = 0, misses = 0;
    bool gap = false;
    // Example: frames 0 to 9 exist and 10 onwards are missing, so the sixth miss, at 15, ends the
    // scan with first 0 and count 10. If 5 were missing, the hit at 6 would set gap and allow up
    // to 100 misses.
    for (int32_t number = 0; number <= kLastNumber; ++number) {
        if (!files.opens(numbered(pattern, number))) {
            if (first < 0) continue;
            ++misses;
            if (misses > (gap ? kMissesAfterGap : kMissesBeforeGap)) break;
            continue;
        }
        if (first < 0) first = number;
        if (misses > 0) gap = true;
        misses = 0;
        ++count;
    }
    if (!replace_frames(bitmap, count)) return false;
    int32_t filled = 0;
    // The second pass starts at the first number found and fills slots in order. A frame that
    // fails to load is zeroed and its slot reused, so files that open but do not load leave later
    // slots empty.
    for (int32_t number = first; first >= 0 && filled < count && number <= kLastNumber; ++number) {
        const std::string name = numbered(pattern, number);
        Bitmap& frame = bitmap->frames[filled];
        if (!files.load_image(&frame, name)) {
            std::free(frame.pixels);
            std::memset(&frame, 0, sizeof frame);
            continue;
        }
        frame.name = copy_name(name.c_str());
        // The frame keeps its file number, not its slot, so numbers can skip where files were
        // missing.
        frame.current_frame = uint32_t(number);
        frame.frame_rate = 30.0f;
        ++filled;
    }
    // No frames still returns true, after the popup.
    if (count == 0) Popup(MV_LEVEL_WARNING, "Bitmap files '%s' not found.", pattern);
    return true;
}

void optimise_sequence(Bitmap* bitmap) {
    if (bitmap == nullptr || bitmap->frame_count <= 0 || bitmap->frames == nullptr) return;
    const char* name = bitmap->name != nullptr ? bitmap->name : "";
    Print("Optimizing sequence '%s'...", name);
    int64_t saved = 0;
    // The scan runs from the last frame down, comparing each frame only with earlier ones. Those
    // have not been processed yet, so they still hold their pixels; the first match within
    // kFrameMatchTolerance wins.
    for (int32_t i = bitmap->frame_count - 1; i >= 0; --i) {
        Bitmap& frame = bitmap->frames[i];
        for (int32_t j = 0; j < i; ++j) {
            if (!BitmapPixelsMatch(&frame, &bitmap->frames[j], kFrameMatchTolerance)) continue;
            Print("Frames #%.4d and #%.4d match.", i, j);
            frame.same_as = &bitmap->frames[j];
            // A repeated frame owns no pixels: they would never be packed or freed.
            std::free(frame.pixels);
            frame.pixels = nullptr;
            // The count is in bytes, at four bytes per pixel of the frame's drawn size.
            saved += int64_t(frame.width) * frame.height * 4;
            break;
        }
    }
    if (saved > 0)
        Print("Saved %.2fMB by removing similar frames from sequence %s.", double(saved) / 1048576.0, name);
}

bool read_bitmap_sequence(Bitmap* bitmap, const char* name, SequenceFiles& files) {
    std::vector<uint8_t> bytes;
    if (name == nullptr || !files.read_all(name, bytes)) return false;
    return read_bms(bitmap, bytes.data(), bytes.size(), name);
}

bool load_bitmap_sequence(Bitmap* bitmap, const char* name) {
    if (bitmap == nullptr || name == nullptr) return false;
    SequenceFiles& files = core_sequence_files();
    // A readable ".bms" file wins. Only when there is none are numbered image files searched for.
    if (read_bitmap_sequence(bitmap, name, files)) {
        bitmap->state = MV_BITMAP_READY;
        return true;
    }
    const std::string base = without_bms(name);
    std::string pattern;
    // For "anim/walk.bms", the first candidate tried is "anim/walk-0000.png". If it opens, the
    // pattern becomes "anim/walk-*.png". Numbers 0 to 19 are tried with each separator and
    // extension, so a sequence whose files begin later is still found.
    for (int32_t k = 0; k < 20 && pattern.empty(); ++k)
        for (const char* separator : {"-", "_", ""}) {
            for (const char* extension : {"png", "jpg", "tga"}) {
                char candidate[1024];
                std::snprintf(candidate, sizeof candidate, "%s%s%.4d.%s", base.c_str(), separator, k, extension);
                if (!files.opens(candidate)) continue;
                pattern = base + separator + "*." + extension;
                break;
            }
            if (!pattern.empty()) break;
        }
    if (pattern.empty()) return false;
    if (!load_numbered_frames(bitmap, pattern.c_str(), files)) return false;
    optimise_sequence(bitmap);
    char target[1024];
    // The built sequence is saved as a ".bms" under data/ in the GetPath 3 folder, but only where
    // writable_host_path gives a host path.
    fs::GetPathEx(target, sizeof target, 3, "data/%s", name);
    const std::string host = fs::writable_host_path(target);
    if (!host.empty() && MVI_SaveBitmapSequence(bitmap, host.c_str())) {
        // The frames were never handed to the renderer: loading uploads after this.
        free_sequence(bitmap);
        // Found again through the file system, as on every later run; a file the
        // search paths do not reach is a failure the caller reports.
        return read_bitmap_sequence(bitmap, name, files);
    }
    // When the save is not possible or fails, the frames built in memory are kept and count as
    // loaded.
    return true;
}

void set_up_sequence_frames(Bitmap* bitmap, const char* name) {
    if (bitmap == nullptr || bitmap->frames == nullptr || name == nullptr) return;
    // The test only checks that the name ends in "bms", with no dot required.
    if (ends_with(name, "bms")) {
        const data::DatamanNode* entry = runtime::find_manifest_entry(name);
        if (entry == nullptr || bitmap->frames[0].height <= 0) return;
        const char* h = data::GetParam(entry, "h");
        // The scale maps the first frame's height to the manifest's "h" (32 when absent). Every
        // frame keeps its size as pixel size and gets its drawn size scaled: with h=64 and a first
        // frame 128 high, a 200 x 128 frame is drawn at 100 x 64.
        const double x = double(h != nullptr ? std::atoi(h) : 32) / double(bitmap->frames[0].height);
        for (int32_t i = 0; i < bitmap->frame_count; ++i) {
            Bitmap& frame = bitmap->frames[i];
            frame.pixel_width = frame.width;
            frame.pixel_height = frame.height;
            frame.width = int32_t(x * frame.width);
            frame.height = int32_t(x * frame.height);
        }
        return;
    }
    // Other sequences apply the size options that each frame's own file name gives.
    for (int32_t i = 0; i < bitmap->frame_count; ++i) {
        Bitmap& frame = bitmap->frames[i];
        apply_size_options(&frame, frame.name != nullptr ? frame.name : "");
    }
}

}  // namespace mirvo::image
