// The resource listing, written to the log: headings and totals at SYSTEM level,
// one printed line per resource.
#include "services/resource_listing.h"

#include <algorithm>
#include <string>
#include <vector>

#include "mirvo/levels.h"
#include "runtime/core_state.h"
#include "runtime/log.h"
#include "services/resource_memory.h"

namespace mirvo::services {

namespace {

// Converts to double before dividing, so fractions survive: 1536 bytes print as 1.5KB.
double kilobytes(int64_t bytes) { return static_cast<double>(bytes) / 1024.0; }

// One entry of the largest-resources ranking; sized is set only for bitmaps, the one kind whose
// width and height are printed.
struct Hog {
    const char* kind;  // "GFX", "SND" or "FNT"
    int64_t bytes;
    bool sized;
    int32_t width, height;
    std::string name;
};

// Caps the ranking at fifty lines, however many resources there are.
constexpr size_t kMostHogs = 50;

}  // namespace

void list_resource_usage() {
    // Each table is copied under its own lock inside the figures functions, so the printing below
    // holds no table lock.
    const std::vector<BitmapFigures> bitmaps = bitmap_figures();
    const std::vector<SoundFigures> sounds = sound_figures();
    const std::vector<FontFigures> fonts = font_figures();
    std::vector<Hog> hogs;

    runtime::Log(MV_LEVEL_SYSTEM, "Listing Resource Usage.");
    runtime::Log(MV_LEVEL_SYSTEM, "\nBitmaps:");
    int64_t bitmap_total = 0;
    for (const BitmapFigures& b : bitmaps) {
        const ResourceMemory& m = b.memory;
        // Without system-memory pixels, the sysmem field is dropped from the line; both forms
        // still print the renderer bytes and texture size.
        if (m.system > 0) {
            runtime::Print("Bitmap #%.3d %dx%d '%s' refc=%d sysmem=%.1fKB gpumem=%.1fKB texture=%dx%d", b.index,
                           b.width, b.height, b.name.c_str(), b.ref_count, kilobytes(m.system),
                           kilobytes(m.renderer), m.texture_width, m.texture_height);
        } else {
            runtime::Print("Bitmap #%.3d %dx%d '%s' refc=%d gpumem=%.1fKB  texture=%dx%d", b.index, b.width,
                           b.height, b.name.c_str(), b.ref_count, kilobytes(m.renderer), m.texture_width,
                           m.texture_height);
        }
        // A bitmap's total and its ranking size both add system and renderer bytes, unlike the
        // memory estimates, which publish them apart.
        bitmap_total += m.system + m.renderer;
        hogs.push_back({"GFX", m.system + m.renderer, true, b.width, b.height, b.name});
    }

    runtime::Log(MV_LEVEL_SYSTEM, "\nSounds:");
    int64_t sound_total = 0;
    for (const SoundFigures& s : sounds) {
        runtime::Print("Sound #%.3d '%s' sysmem=%.1fKB", s.index, s.name.c_str(), kilobytes(s.bytes));
        // A sound over the limit is still listed and still ranked by its full size; only
        // sound_total leaves it out.
        if (s.bytes > kLargestCountedSound) {
            runtime::Print("Assuming Sound #%.3d '%s' is music and not counting its memory", s.index,
                           s.name.c_str());
        } else {
            sound_total += s.bytes;
        }
        hogs.push_back({"SND", s.bytes, false, 0, 0, s.name});
    }

    runtime::Log(MV_LEVEL_SYSTEM, "\nFonts:");
    int64_t font_total = 0;
    for (const FontFigures& f : fonts) {
        const ResourceMemory& m = f.memory;
        if (m.system > 0) {
            runtime::Print("Font #%.3d '%s' sysmem=%.1fKB gpumem=%.1fKB ", f.index, f.name.c_str(),
                           kilobytes(m.system), kilobytes(m.renderer));
        } else {
            runtime::Print("Font #%.3d '%s' gpumem=%.1fKB ", f.index, f.name.c_str(), kilobytes(m.renderer));
        }
        font_total += m.system + m.renderer;
        hogs.push_back({"FNT", m.system + m.renderer, false, 0, 0, f.name});
    }

    runtime::Log(MV_LEVEL_SYSTEM, "Total %.1fKB allocated for bitmaps in (system+gpu) memory.", kilobytes(bitmap_total));
    runtime::Log(MV_LEVEL_SYSTEM, "Total %.1fKB allocated for sounds in system memory.", kilobytes(sound_total));
    runtime::Log(MV_LEVEL_SYSTEM, "Total %.1fKB allocated for fonts in (system+gpu) memory.", kilobytes(font_total));
    // The grand total adds the three kind totals, so large sounds stay out of it as well.
    runtime::Log(MV_LEVEL_SYSTEM, "Total %.1fKB allocated for all resources.",
                 kilobytes(bitmap_total + sound_total + font_total));
    // Reports the size of the core state structure itself, not any heap memory it points to.
    runtime::Log(MV_LEVEL_SYSTEM, "MIRVO state size is %.1fKB.",
                 kilobytes(static_cast<int64_t>(sizeof(runtime::CoreState))));

    // Largest first; equal ones keep the listing's order.
    std::stable_sort(hogs.begin(), hogs.end(), [](const Hog& a, const Hog& b) { return a.bytes > b.bytes; });
    // Cutting after the sort keeps the 50 largest; with fewer resources the heading shows the real
    // count, for example TOP12.
    if (hogs.size() > kMostHogs) hogs.resize(kMostHogs);
    runtime::Log(MV_LEVEL_SYSTEM, "TOP%d Memory Hogs", static_cast<int>(hogs.size()));
    int position = 1;
    for (const Hog& hog : hogs) {
        if (hog.sized) {
            // Whole kilobytes here, so a resource of 511 bytes or less shows as 0KB.
            runtime::Print("#%.3d %s %.0fKB %dx%d %s", position, hog.kind, kilobytes(hog.bytes), hog.width,
                           hog.height, hog.name.c_str());
        } else {
            runtime::Print("#%.3d %s %.0fKB %s", position, hog.kind, kilobytes(hog.bytes), hog.name.c_str());
        }
        ++position;
    }
}

}  // namespace mirvo::services
