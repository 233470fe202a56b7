// The core's PNG and JPEG decoders against the bare libraries, side by side in one
// run, on pictures made here: a photographic one (smooth shading with grain) and a
// flat-colour one (large single-colour shapes), 1600x1250 (2 megapixels), encoded
// once to PNG and JPEG in memory. The core decodes into the renderer's B, G, R, A
// order (the harder case: the swizzle must come free); the peers decode with the
// fewest calls into R, G, B, A: libpng with expand, strip-16, filler and
// png_read_image; libjpeg-turbo with JCS_EXT_RGBA. Both decode the same bytes from
// memory. Before timing, the decoded pictures are compared. Times are CPU times (the
// machine is shared), medians of interleaved repetitions.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../interleaved_runs.h"
#include "image/jpeg_codec.h"
#include "image/png_codec.h"

namespace {

using mirvo::image::PixelOrder;
// 1600 x 1250 is 2,000,000 pixels; difference() walks exactly this many pixels, so every decoded
// picture is assumed to have these dimensions.
constexpr int kWidth = 1600, kHeight = 1250;

// A test picture: its source pixels in R, G, B, A order, plus the two encodings of them that both
// decoders read.
struct Picture {
    const char* name;
    std::vector<uint8_t> rgba;
    std::vector<uint8_t> png, jpeg;
};

// The shading comes from sine and cosine, with uniform grain from a generator on a fixed seed, so
// every run yields the same bytes; alpha is always 255. The grain is drawn in pixel order, so
// changing the loop order changes the picture.
std::vector<uint8_t> photographic() {
    std::vector<uint8_t> out(size_t(kWidth) * kHeight * 4);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> grain(-6, 6);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const float fx = float(x) / kWidth, fy = float(y) / kHeight;
            const float shade = 0.5f + 0.5f * std::sin(fx * 9.0f + std::cos(fy * 7.0f) * 2.0f);
            uint8_t* p = &out[(size_t(y) * kWidth + x) * 4];
            // At (0,0), cos(0)=1 gives shade = 0.5 + 0.5·sin(2) ≈ 0.955, and the channels are 40,
            // 60 and about 204.
            const int values[3] = {int(40 + 180 * shade * fy), int(60 + 150 * (1 - shade) * fx),
                                   int(90 + 120 * shade)};
            // Before grain the channels lie in 40..220, 60..210 and 90..210, so grain of ±6 never
            // reaches the clamp's bounds.
            for (int c = 0; c < 3; ++c) p[c] = uint8_t(std::clamp(values[c] + grain(random), 0, 255));
            p[3] = 255;
        }
    return out;
}

// 200 x 160 blocks cycle through the first three palette entries. A filled circle of radius 300
// about (800,600) goes on top, then a band where |dx − dy| < 12, so the band covers the circle. At
// (450,200), for example: 2 + 1 is 3, and 3 mod 3 gives index 0; dx² + dy² = 282500 is not below
// 90000, and |dx − dy| = 50, so the index stays 0.
std::vector<uint8_t> flat_colours() {
    std::vector<uint8_t> out(size_t(kWidth) * kHeight * 4);
    const uint8_t palette[5][4] = {{240, 240, 235, 255}, {30, 90, 200, 255}, {220, 60, 40, 255},
                                   {40, 160, 70, 255}, {20, 20, 30, 255}};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            int index = ((x / 200) + (y / 160)) % 3;
            const int dx = x - 800, dy = y - 600;
            if (dx * dx + dy * dy < 300 * 300) index = 3;
            if (std::abs(dx - dy) < 12) index = 4;
            std::memcpy(&out[(size_t(y) * kWidth + x) * 4], palette[index], 4);
        }
    return out;
}

// The alpha is dropped into a packed RGB buffer. The first write has no buffer and only reports
// the size needed; the second writes into a buffer of that size, and resize trims it to the length
// actually written.
std::vector<uint8_t> encode_png(const std::vector<uint8_t>& rgba) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kWidth;
    image.height = kHeight;
    image.format = PNG_FORMAT_RGB;  // no alpha, as photographs and flat art usually are
    std::vector<uint8_t> rgb;
    for (size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), &rgba[i], &rgba[i] + 3);
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr);
    std::vector<uint8_t> out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, rgb.data(), 0, nullptr);
    out.resize(size);
    return out;
}

// This encodes at quality 90 and hands the RGBA rows over unchanged as JCS_EXT_RGBX, so the fourth
// byte is ignored, writing one scanline per call. jpeg_mem_dest allocates the output; it is copied
// into the vector and released with free.
std::vector<uint8_t> encode_jpeg(const std::vector<uint8_t>& rgba) {
    jpeg_compress_struct info{};
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* memory = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &memory, &size);
    info.image_width = kWidth;
    info.image_height = kHeight;
    info.input_components = 4;
    info.in_color_space = JCS_EXT_RGBX;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(&rgba[size_t(info.next_scanline) * kWidth * 4]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> out(memory, memory + size);
    std::free(memory);
    return out;
}

// A read cursor over an in-memory PNG, handed to libpng as the I/O pointer of the custom read
// callback.
struct PngSource {
    const std::vector<uint8_t>* bytes;
    size_t at;
};

// Each call copies the next `length` bytes and advances `at`. A request past the end raises
// png_error instead of reading beyond the vector.
void read_png_memory(png_structp png, png_bytep out, png_size_t length) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > source->bytes->size() - source->at) png_error(png, "short");
    std::memcpy(out, source->bytes->data() + source->at, length);
    source->at += length;
}

// Bare libpng into a fresh R, G, B, A buffer, as a program using it directly would.
uint8_t* bare_png(const std::vector<uint8_t>& bytes) {
    // The transforms are set after png_read_info and before png_read_update_info. expand and
    // strip_16 bring every channel to 8 bits, gray_to_rgb widens grey, and filler appends an
    // opaque alpha to the RGB pictures made here. The caller frees the malloc'd result.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    PngSource source{&bytes, 0};
    png_set_read_fn(png, &source, read_png_memory);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    auto* out = static_cast<uint8_t*>(std::malloc(size_t(width) * height * 4));
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = out + size_t(y) * width * 4;
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return out;
}

// JCS_EXT_RGBA makes libjpeg-turbo write four bytes per pixel, with alpha 255, straight into the
// buffer.
uint8_t* bare_jpeg(const std::vector<uint8_t>& bytes) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    const size_t stride = size_t(info.output_width) * 4;
    auto* out = static_cast<uint8_t*>(std::malloc(stride * info.output_height));
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[8];
        // jpeg_read_scanlines may return fewer rows than asked. Because the row pointers are
        // rebuilt from output_scanline on each pass, the next batch starts where the last one
        // stopped.
        for (int i = 0; i < 8; ++i) rows[i] = out + (size_t(info.output_scanline) + i) * stride;
        jpeg_read_scanlines(&info, rows, std::min<JDIMENSION>(8, info.output_height - info.output_scanline));
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return out;
}

// The decoder's result is ignored; the caller sees only the pixel pointer, which main treats as a
// failure when it is null, and frees with std::free.
template <typename Decode>
uint8_t* ours(Decode decode, const std::vector<uint8_t>& bytes) {
    Bitmap bitmap{};
    decode(&bitmap, bytes.data(), bytes.size(), PixelOrder::Bgra);
    return reinterpret_cast<uint8_t*>(bitmap.pixels);
}

// The largest channel difference between our B, G, R, A and the peer's R, G, B, A.
int difference(const uint8_t* bgra, const uint8_t* rgba) {
    int worst = 0;
    for (size_t i = 0; i < size_t(kWidth) * kHeight * 4; i += 4) {
        const int d[4] = {bgra[i] - rgba[i + 2], bgra[i + 1] - rgba[i + 1], bgra[i + 2] - rgba[i], bgra[i + 3] - rgba[i + 3]};
        for (int c : d) worst = std::max(worst, std::abs(c));
    }
    return worst;
}

}  // namespace

int main(int argc, char** argv) {
    // Seven repetitions, unless the command line names a count; the leftover arguments are not
    // used here.
    initialise_interleaved_runs(argc, argv, 7);
    static std::vector<Picture> pictures;
    pictures.push_back({"photo", photographic(), {}, {}});
    pictures.push_back({"flat", flat_colours(), {}, {}});
    for (Picture& p : pictures) {
        p.png = encode_png(p.rgba);
        p.jpeg = encode_jpeg(p.rgba);
        uint8_t* a = ours(mirvo::image::decode_png, p.png);
        uint8_t* b = bare_png(p.png);
        uint8_t* c = ours(mirvo::image::decode_jpeg, p.jpeg);
        uint8_t* d = bare_jpeg(p.jpeg);
        // 999 marks a decoder that returned null, so a failed decode also ends the run below.
        const int png_diff = a && b ? difference(a, b) : 999, jpeg_diff = c && d ? difference(c, d) : 999;
        std::printf("%s: PNG %zu bytes, JPEG %zu bytes; largest difference PNG %d, JPEG %d\n", p.name,
                    p.png.size(), p.jpeg.size(), png_diff, jpeg_diff);
        std::free(a);
        std::free(b);
        std::free(c);
        std::free(d);
        // Any difference, even 1, exits with code 1 before any timing.
        if (png_diff != 0 || jpeg_diff != 0) return 1;
    }
    // 2.0 for 1600 x 1250.
    const double megapixels = double(kWidth) * kHeight / 1e6;
    for (const Picture& p : pictures) {
        const Picture* picture = &p;
        // Each iteration frees the decoded buffer so memory stays flat. Items are whole pictures,
        // so items_per_second is pictures per second and MP/s is that rate times megapixels.
        auto add = [&](const std::string& name, uint8_t* (*run)(const Picture&)) {
            benchmark::RegisterBenchmark(name.c_str(), [picture, run, megapixels](benchmark::State& state) {
                for (auto _ : state) std::free(run(*picture));
                state.SetItemsProcessed(int64_t(state.iterations()));
                state.counters["MP/s"] = benchmark::Counter(double(state.iterations()) * megapixels,
                                                            benchmark::Counter::kIsRate);
            })->Unit(benchmark::kMillisecond);
        };
        // Captureless lambdas convert to the function pointer that add takes.
        add(std::string("png_bare/") + p.name, [](const Picture& q) { return bare_png(q.png); });
        add(std::string("png_mirvo/") + p.name, [](const Picture& q) { return ours(mirvo::image::decode_png, q.png); });
        add(std::string("jpeg_bare/") + p.name, [](const Picture& q) { return bare_jpeg(q.jpeg); });
        add(std::string("jpeg_mirvo/") + p.name, [](const Picture& q) { return ours(mirvo::image::decode_jpeg, q.jpeg); });
    }
    // MedianRates keeps each benchmark's median items_per_second for the table below.
    MedianRates reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%-18s %14s %14s %12s\n", "picture (MP/s)", "bare library", "mirvo", "time ratio");
    for (const Picture& p : pictures)
        for (const char* format : {"png", "jpeg"}) {
            // Pictures per second times 2 megapixels gives MP/s; 50 pictures/s is 100 MP/s. A
            // failed or missing benchmark reads 0.
            const double bare = reporter.rate(std::string(format) + "_bare/" + p.name) * megapixels;
            const double mine = reporter.rate(std::string(format) + "_mirvo/" + p.name) * megapixels;
            // bare / mine in MP/s equals our time over the library's: 1.100x means ours takes 10%
            // longer. A 0 is printed when ours has no rate.
            std::printf("%-5s %-12s %14.1f %14.1f %11.3fx\n", format, p.name, bare, mine,
                        mine > 0 ? bare / mine : 0.0);
        }
    benchmark::Shutdown();
    return 0;
}
