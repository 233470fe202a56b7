// Atlas packing against stb_rect_pack, side by side in one run, on the same
// rectangles: 1,000 bitmaps of mixed sizes (8 to 128 pixels a side, seeded), and the
// 140 different frames of a 200-frame sequence (30 % of its frames repeat others).
// Each packer finds its smallest power-of-two atlas (smallest area, then the squarer)
// and copies the pixels in; stb_rect_pack gets every rectangle 2 pixels larger so that
// both leave the same gaps. Reported: milliseconds (CPU time, medians of interleaved
// repetitions), the atlas size and its fill ratio (bitmap pixels / atlas pixels).
//
// The engine's row layout is what stored ".bms" files rely on: every row is as high as
// the tallest bitmap of the whole list, and no atlas goes past the area of 2048x2048.
// The 1,000 mixed bitmaps do not fit that (MVI_PackBitmaps refuses them); the table
// shows the time it takes to find that out, the row layout's atlas without the area
// limit, and the same bitmaps in four atlases of 250, as a game would have to ship them.
// The sequence row builds the whole ".bms": repeated frames found, packed, written.
#include <benchmark/benchmark.h>

#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../interleaved_runs.h"
#include "image/atlas_pack.h"
#include "image/bitmap_sequence.h"
#include "image/bms_format.h"
#include "image/sequence_frames.h"

namespace {

using mirvo::image::AtlasPlace;

struct Pictures {
    std::vector<Bitmap> bitmaps;
    std::vector<std::vector<uint32_t>> pixels;
    std::vector<Bitmap*> list;
    int64_t pixel_count = 0;
};

void add_picture(Pictures& p, int32_t w, int32_t h, uint32_t seed) {
    p.pixels.emplace_back(size_t(w) * h);
    for (size_t i = 0; i < p.pixels.back().size(); ++i) p.pixels.back()[i] = seed * 2654435761u + uint32_t(i);
    Bitmap bitmap{};
    bitmap.width = bitmap.pixel_width = w;
    bitmap.height = bitmap.pixel_height = h;
    p.bitmaps.push_back(bitmap);
    p.pixel_count += int64_t(w) * h;
}

void finish(Pictures& p) {
    p.list.clear();
    for (size_t i = 0; i < p.bitmaps.size(); ++i) {
        p.bitmaps[i].pixels = p.pixels[i].data();
        p.list.push_back(&p.bitmaps[i]);
    }
}

Pictures mixed(int count, uint32_t seed) {
    Pictures p;
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> side(8, 128);
    for (int i = 0; i < count; ++i) add_picture(p, side(random), side(random), uint32_t(i + 1));
    finish(p);
    return p;
}

// 200 frames of 64x64, 60 of them repeating an earlier frame.
Pictures sequence_frames() {
    Pictures p;
    std::mt19937 random(11);
    std::vector<uint32_t> seeds;
    for (int i = 0; i < 200; ++i) {
        const bool repeat = i > 0 && i % 10 >= 7;  // 3 in every 10
        seeds.push_back(repeat ? seeds[std::uniform_int_distribution<size_t>(0, seeds.size() - 1)(random)]
                               : uint32_t(1000 + i));
        add_picture(p, 64, 64, seeds.back());
    }
    finish(p);
    return p;
}

// Power-of-two sizes from 32 to 16384 a side, smallest area first, squarer first.
std::vector<std::pair<int32_t, int32_t>> candidate_sizes() {
    std::vector<std::pair<int32_t, int32_t>> sizes;
    for (int y = 5; y <= 14; ++y)
        for (int x = 5; x <= 14; ++x) sizes.push_back({1 << x, 1 << y});
    std::stable_sort(sizes.begin(), sizes.end(), [](auto a, auto b) {
        const int64_t area_a = int64_t(a.first) * a.second, area_b = int64_t(b.first) * b.second;
        if (area_a != area_b) return area_a < area_b;
        return std::abs(a.first - a.second) < std::abs(b.first - b.second);
    });
    return sizes;
}

// The atlas is cleared the way MVI_PackBitmaps clears its own (calloc), so that the
// peers pay the same for it.
struct Result {
    int32_t width = 0, height = 0;
    std::unique_ptr<uint32_t, decltype(&std::free)> atlas{nullptr, &std::free};
};

void copy_in(Result& r, const Pictures& p, const std::vector<AtlasPlace>& places) {
    r.atlas.reset(static_cast<uint32_t*>(std::calloc(size_t(r.width) * size_t(r.height), 4)));
    for (size_t i = 0; i < p.bitmaps.size(); ++i) {
        const Bitmap& b = p.bitmaps[i];
        for (int32_t row = 0; row < b.height; ++row)
            std::copy_n(b.pixels + size_t(row) * b.width, b.width,
                        r.atlas.get() + size_t(places[i].y + row) * size_t(r.width) + size_t(places[i].x));
    }
}

// The row layout in its smallest atlas with no area limit.
Result row_layout_unlimited(const Pictures& p) {
    Result r;
    std::vector<AtlasPlace> places;
    for (auto [w, h] : candidate_sizes()) {
        if (!mirvo::image::fit_rows(p.list.data(), int32_t(p.list.size()), w, h, &places)) continue;
        r.width = w;
        r.height = h;
        copy_in(r, p, places);
        break;
    }
    return r;
}

Result stb_packed(const Pictures& p) {
    Result r;
    std::vector<stbrp_rect> rects(p.bitmaps.size());
    std::vector<AtlasPlace> places(p.bitmaps.size());
    for (auto [w, h] : candidate_sizes()) {
        for (size_t i = 0; i < rects.size(); ++i)
            rects[i] = stbrp_rect{int(i), p.bitmaps[i].width + 2, p.bitmaps[i].height + 2, 0, 0, 0};
        std::vector<stbrp_node> nodes(static_cast<size_t>(w));
        stbrp_context context;
        stbrp_init_target(&context, w - 2, h - 2, nodes.data(), int(nodes.size()));
        if (!stbrp_pack_rects(&context, rects.data(), int(rects.size()))) continue;
        for (const stbrp_rect& rect : rects) places[size_t(rect.id)] = {rect.x + 2, rect.y + 2};
        r.width = w;
        r.height = h;
        copy_in(r, p, places);
        break;
    }
    return r;
}

void report(benchmark::State& state, int32_t width, int32_t height, int64_t pixels) {
    state.counters["atlas_w"] = width;
    state.counters["atlas_h"] = height;
    state.counters["fill_%"] = width > 0 ? 100.0 * double(pixels) / (double(width) * height) : 0.0;
}

void engine_pack(benchmark::State& state, Pictures& p) {
    Bitmap atlas{};
    bool packed = false;
    for (auto _ : state) {
        packed = mirvo::image::MVI_PackBitmaps(&atlas, p.list.data(), int32_t(p.list.size()));
        benchmark::DoNotOptimize(atlas.pixels);
    }
    state.counters["fits"] = packed ? 1 : 0;
    report(state, packed ? atlas.width : 0, packed ? atlas.height : 0, p.pixel_count);
    std::free(atlas.pixels);
    std::free(atlas.name);
    state.SetItemsProcessed(int64_t(state.iterations()));
}

template <typename Packer>
void peer_pack(benchmark::State& state, const Pictures& p, Packer packer) {
    Result r;
    for (auto _ : state) {
        r = packer(p);
        benchmark::DoNotOptimize(r.atlas.get());
    }
    report(state, r.width, r.height, p.pixel_count);
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// The 1,000 bitmaps in four atlases of 250 by MVI_PackBitmaps.
void engine_four_atlases(benchmark::State& state, Pictures& p) {
    int64_t atlas_pixels = 0;
    bool packed = true;
    for (auto _ : state) {
        atlas_pixels = 0;
        for (size_t start = 0; start < p.list.size(); start += 250) {
            Bitmap atlas{};
            packed = mirvo::image::MVI_PackBitmaps(&atlas, p.list.data() + start, 250) && packed;
            atlas_pixels += int64_t(atlas.width) * atlas.height;
            std::free(atlas.pixels);
            std::free(atlas.name);
        }
    }
    state.counters["fits"] = packed ? 1 : 0;
    state.counters["atlas_px"] = double(atlas_pixels);
    state.counters["fill_%"] = 100.0 * double(p.pixel_count) / double(atlas_pixels);
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// The whole ".bms" build from frames in memory: repeats found, packed, written.
void engine_sequence(benchmark::State& state, Pictures& p, const std::string& file) {
    int32_t width = 0, height = 0, shared = 0;
    int64_t unique_pixels = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Bitmap sequence{};
        mirvo::image::replace_frames(&sequence, int32_t(p.bitmaps.size()));
        for (size_t i = 0; i < p.bitmaps.size(); ++i) {
            Bitmap& frame = sequence.frames[i];
            frame = p.bitmaps[i];
            frame.pixels = static_cast<uint32_t*>(std::malloc(p.pixels[i].size() * 4));
            std::copy(p.pixels[i].begin(), p.pixels[i].end(), frame.pixels);
            frame.current_frame = uint32_t(i);
            frame.frame_rate = 30.0f;
        }
        state.ResumeTiming();
        mirvo::image::optimise_sequence(&sequence);
        const bool saved = mirvo::image::MVI_SaveBitmapSequence(&sequence, file.c_str());
        state.PauseTiming();
        if (!saved) state.SkipWithError("the sequence was not saved");
        shared = 0;
        unique_pixels = 0;
        for (int32_t i = 0; i < sequence.frame_count; ++i) {
            const bool repeat = sequence.frames[i].same_as != nullptr;
            shared += repeat;
            if (!repeat) unique_pixels += int64_t(sequence.frames[i].width) * sequence.frames[i].height;
        }
        width = sequence.atlas != nullptr ? sequence.atlas->width : 0;
        height = sequence.atlas != nullptr ? sequence.atlas->height : 0;
        mirvo::image::free_sequence(&sequence);
        state.ResumeTiming();
    }
    state.counters["shared"] = shared;
    report(state, width, height, unique_pixels);
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// The frames that repeat no earlier one, for the peer.
Pictures unique_frames(const Pictures& frames) {
    Pictures p;
    for (size_t i = 0; i < frames.bitmaps.size(); ++i) {
        bool repeat = false;
        for (size_t j = 0; j < i && !repeat; ++j) repeat = frames.pixels[j] == frames.pixels[i];
        if (!repeat) add_picture(p, 64, 64, 0), p.pixels.back() = frames.pixels[i];
    }
    finish(p);
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    initialise_interleaved_runs(argc, argv, 5);
    static Pictures thousand = mixed(1000, 5);
    static Pictures frames = sequence_frames();
    static Pictures unique = unique_frames(frames);
    static const std::string file = (std::filesystem::temp_directory_path() / "mirvo_atlas_bench.bms").string();
    std::printf("1000 bitmaps: %lld pixels; sequence: %zu frames, %zu different\n",
                static_cast<long long>(thousand.pixel_count), frames.bitmaps.size(), unique.bitmaps.size());
    auto ms = [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond); };
    ms(benchmark::RegisterBenchmark("mixed1000/MVI_PackBitmaps", [](benchmark::State& s) { engine_pack(s, thousand); }));
    ms(benchmark::RegisterBenchmark("mixed1000/row_layout_no_area_limit",
                                    [](benchmark::State& s) { peer_pack(s, thousand, row_layout_unlimited); }));
    ms(benchmark::RegisterBenchmark("mixed1000/MVI_PackBitmaps_4x250",
                                    [](benchmark::State& s) { engine_four_atlases(s, thousand); }));
    ms(benchmark::RegisterBenchmark("mixed1000/stb_rect_pack",
                                    [](benchmark::State& s) { peer_pack(s, thousand, stb_packed); }));
    ms(benchmark::RegisterBenchmark("sequence200/optimise_pack_write_bms",
                                    [](benchmark::State& s) { engine_sequence(s, frames, file); }));
    ms(benchmark::RegisterBenchmark("sequence200/MVI_PackBitmaps_140",
                                    [](benchmark::State& s) { engine_pack(s, unique); }));
    ms(benchmark::RegisterBenchmark("sequence200/stb_rect_pack_140",
                                    [](benchmark::State& s) { peer_pack(s, unique, stb_packed); }));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove(file);
    return 0;
}
