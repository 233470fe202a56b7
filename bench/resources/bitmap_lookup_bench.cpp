// Main-thread lookups of a bitmap already loaded (GetBitmap, as a program calls it
// every frame) while a worker thread loads a 3000x3000 PNG, against the same lookups
// with the worker idle, in one core run. Rounds alternate between the two so both
// meet the same machine; each round times a batch of lookups, the worker's batches
// only while its decode is under way. Reported: the median time a lookup takes in
// each, their ratio, and the longest single lookup seen in each (a frame hitch).
#include <png.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core_harness.h"
#include "image/image_loaders.h"
#include "mirvo/mirvo.h"
#include "resources/bitmap_manager.h"

namespace {

constexpr int kBigSide = 3000;
constexpr int kRounds = 15;
constexpr int kLookups = 20000;  // a batch

using Clock = std::chrono::steady_clock;

void write_png(const std::filesystem::path& path, int side, bool noisy) {
    std::vector<uint8_t> rgba(size_t(side) * side * 4);
    uint32_t seed = 12345;
    for (size_t i = 0; i < rgba.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        rgba[i] = noisy ? uint8_t(seed >> 24) : uint8_t(i * 7);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = uint32_t(side);
    image.height = uint32_t(side);
    image.format = PNG_FORMAT_RGBA;
    std::filesystem::create_directories(path.parent_path());
    png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr);
}

std::atomic<bool> g_decoding{false};

// The image loader, with the time it decodes marked.
bool8 marking_decoder(Bitmap* bitmap, const char* path) {
    g_decoding = true;
    const bool8 loaded = mirvo::image::LoadImage(bitmap, path);
    g_decoding = false;
    return loaded;
}

struct Batch {
    double per_lookup_ns;
    double longest_ns;
};

Batch time_lookups(MirvoInterface* mv) {
    double longest = 0.0;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kLookups; ++i) {
        const Clock::time_point before = Clock::now();
        Bitmap* bitmap = mv->GetBitmap("small");
        const double took = std::chrono::duration<double, std::nano>(Clock::now() - before).count();
        longest = std::max(longest, took);
        if (bitmap == nullptr) std::abort();
    }
    const double total = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    return {total / kLookups, longest};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main() {
    mirvo::test::CoreHarness harness;
    harness.configure = [](ProgramInterface& prog) { prog.reference_counting = 1; };
    write_png(harness.folder / "res" / "small.png", 8, false);
    write_png(harness.folder / "res" / "big.png", kBigSide, true);
    harness.frames = -1;
    std::vector<double> idle, busy, idle_longest, busy_longest;
    int decodes = 0;
    harness.on_render = [&](float) {
        MirvoInterface* mv = harness.program()->core;
        mv->GetBitmap("small");
        mirvo::resources::set_image_decoder(&marking_decoder);
        std::atomic<bool> stop{false}, load{false};
        std::thread worker([&] {
            while (!stop.load()) {
                if (!load.load()) {
                    std::this_thread::yield();
                    continue;
                }
                mv->ReleaseBitmap(mv->LoadBitmap("big", 4));  // decoded on every load
                ++decodes;
                load = false;
            }
        });
        for (int round = 0; round < kRounds; ++round) {
            const Batch quiet = time_lookups(mv);
            idle.push_back(quiet.per_lookup_ns);
            idle_longest.push_back(quiet.longest_ns);
            load = true;
            while (!g_decoding.load()) std::this_thread::yield();
            const Batch during = time_lookups(mv);
            const bool still_decoding = g_decoding.load();
            while (load.load()) std::this_thread::yield();
            busy_longest.push_back(during.longest_ns);
            // A batch the decode ended inside gives no rate; its longest lookup counts.
            if (still_decoding) busy.push_back(during.per_lookup_ns);
        }
        stop = true;
        worker.join();
        mirvo::resources::set_image_decoder(nullptr);
        mv->Quit();
    };
    harness.run();
    if (idle.empty() || busy_longest.empty()) return 1;
    if (busy.empty()) {
        std::printf("no batch of lookups ended before the decode: the lookups waited for it\n"
                    "  longest lookup: worker idle %.1f us, worker decoding %.1f us\n",
                    *std::max_element(idle_longest.begin(), idle_longest.end()) / 1000.0,
                    *std::max_element(busy_longest.begin(), busy_longest.end()) / 1000.0);
        return 1;
    }
    const double idle_ns = median(idle), busy_ns = median(busy);
    std::printf("GetBitmap of a loaded bitmap on the main thread, %d lookups a batch, %zu/%zu batches"
                " (%zu/%zu inside a decode):\n",
                kLookups, idle.size(), busy_longest.size(), busy.size(), busy_longest.size());
    std::printf("  worker idle:                        %8.1f ns a lookup, longest %10.1f us\n", idle_ns,
                *std::max_element(idle_longest.begin(), idle_longest.end()) / 1000.0);
    std::printf("  worker decoding a %dx%d PNG:   %8.1f ns a lookup, longest %10.1f us\n", kBigSide, kBigSide,
                busy_ns, *std::max_element(busy_longest.begin(), busy_longest.end()) / 1000.0);
    std::printf("  ratio (decoding / idle):            %8.2f (%d decodes)\n", busy_ns / idle_ns, decodes);
    return 0;
}
