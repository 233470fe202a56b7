// The disk-driver fixture of the si_sdl tests and the small core table it hands the
// back end.
#include "sound_fixture.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

namespace si_sdl::test {

namespace stdfs = std::filesystem;

namespace {

// State shared by the core callbacks, which the back end may call from its own threads, and by the
// test thread. Every field is touched only under mutex, and files maps each handle from test_open
// to its open stdio stream.
struct CoreState {
    std::mutex mutex;
    std::vector<std::string> lines;
    stdfs::path folder;
    std::map<FileHandle*, std::FILE*> files;
};

CoreState& state() {
    // A function-local static is built on first use, so the callbacks work whenever the back end
    // first calls them.
    static CoreState s;
    return s;
}

int32_t test_log(LogLevel level, const char* format, ...) {
    char text[2048];
    va_list args;
    va_start(args, format);
    // Messages longer than the 2048-byte buffer are cut short by vsnprintf, not rejected.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::lock_guard<std::mutex> lock(state().mutex);
    state().lines.push_back(std::to_string(level) + " " + text);
    return 1;
}

FileHandle* test_open(const char* name, const char* mode) {
    // Only binary reading is served; any other mode, or a null argument, yields null as if the
    // file were missing.
    if (name == nullptr || mode == nullptr || std::string(mode) != "rb") return nullptr;
    std::string relative = name;
    if (relative.rfind("res://", 0) == 0) relative = relative.substr(6);
    std::lock_guard<std::mutex> lock(state().mutex);
    const stdfs::path path = state().folder / relative;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return nullptr;
    std::error_code error;
    auto* handle = new FileHandle{};
    handle->name = name;
    // If the size cannot be read, file_size reports the largest uintmax_t, which becomes -1 after
    // this cast.
    handle->size = static_cast<int32_t>(stdfs::file_size(path, error));
    // The handle itself is the key, so test_read and test_close reach the stream only through the
    // pointer returned here.
    state().files[handle] = file;
    return handle;
}

int32_t test_read(void* buffer, int32_t length, FileHandle* handle) {
    std::lock_guard<std::mutex> lock(state().mutex);
    auto found = state().files.find(handle);
    // An unknown handle or a length of zero or less reads nothing. Otherwise the count read is
    // returned, which is short at end of file.
    if (found == state().files.end() || length <= 0) return 0;
    return static_cast<int32_t>(std::fread(buffer, 1, static_cast<size_t>(length), found->second));
}

void test_close(FileHandle* handle) {
    std::lock_guard<std::mutex> lock(state().mutex);
    auto found = state().files.find(handle);
    if (found == state().files.end()) return;
    std::fclose(found->second);
    state().files.erase(found);
    // The handle was allocated by test_open and is freed here, so it must not be used after close.
    // Closing an unknown handle leaves everything as it was.
    delete handle;
}

uintmax_t bytes_written(const stdfs::path& path) {
    std::error_code error;
    const uintmax_t size = stdfs::file_size(path, error);
    // A missing file counts as zero bytes, so polling can begin before the disk driver has created
    // its output.
    return error ? 0 : size;
}

template <typename Ready>
bool wait_until(Ready ready) {
    // Polls every millisecond for at most 20 seconds and returns false on timeout, so a stalled
    // device fails the test instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace

MirvoInterface* test_core() {
    static MirvoInterface table = [] {
        // Value-initialised, so every entry of the table other than these four stays null.
        MirvoInterface t{};
        t.Log = test_log;
        t.OpenFile = test_open;
        t.ReadFile = test_read;
        t.CloseFile = test_close;
        return t;
    }();
    return &table;
}

std::vector<std::string> logged_lines() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().lines;
}

void clear_log() {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().lines.clear();
}

void set_file_folder(const stdfs::path& folder) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().folder = folder;
}

SoundImp* si_sdl_library() {
    static SoundImp* imp = [] {
        // Loaded once per process; RTLD_NOW resolves every symbol at load, and a missing library
        // or export leaves the result null.
        void* library = ::dlopen(SI_SDL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return static_cast<SoundImp*>(nullptr);
        auto get = reinterpret_cast<MIRVO_SoundImp_GetInterfaceFn>(::dlsym(library, MV_SOUNDIMP_EXPORT));
        return get != nullptr ? get() : nullptr;
    }();
    return imp;
}

// --- output ------------------------------------------------------------------------------

int64_t Output::onset(int threshold) const {
    for (int64_t i = 0; i < frames(); ++i)
        if (std::abs(left(i)) > threshold || std::abs(right(i)) > threshold) return i;
    return -1;
}

int64_t Output::last_sound() const {
    for (int64_t i = frames() - 1; i >= 0; --i)
        if (left(i) != 0 || right(i) != 0) return i;
    return -1;
}

double Output::peak(int channel, int64_t from, int64_t to) const {
    double top = 0.0;
    // The range is clamped to the recorded frames, so an empty or out-of-range span gives 0.
    // Dividing by 32767 lets -32768 come out slightly above 1.
    for (int64_t i = std::max<int64_t>(from, 0); i < std::min(to, frames()); ++i)
        top = std::max(top, std::abs(static_cast<double>(channel == 0 ? left(i) : right(i))) / 32767.0);
    return top;
}

double Output::rms(int channel, int64_t from, int64_t to) const {
    double sum = 0.0;
    int64_t count = 0;
    for (int64_t i = std::max<int64_t>(from, 0); i < std::min(to, frames()); ++i, ++count) {
        const double v = (channel == 0 ? left(i) : right(i)) / 32767.0;
        sum += v * v;
    }
    // count holds the frames actually summed after clamping, so an empty range returns 0 instead
    // of dividing by zero.
    return count > 0 ? std::sqrt(sum / static_cast<double>(count)) : 0.0;
}

double Output::tone(int channel, int64_t from, int64_t to, double hertz) const {
    from = std::max<int64_t>(from, 0);
    to = std::min(to, frames());
    if (to <= from) return 0.0;
    // w is the phase step a frame at the output rate. The phase uses the absolute frame index,
    // which leaves the magnitude unchanged.
    const double w = 2.0 * M_PI * hertz / kRate;
    double re = 0.0, im = 0.0;
    for (int64_t i = from; i < to; ++i) {
        const double v = (channel == 0 ? left(i) : right(i)) / 32767.0;
        re += v * std::cos(w * static_cast<double>(i));
        im -= v * std::sin(w * static_cast<double>(i));
    }
    // Scaling by 2/N turns the correlation into an amplitude: a sine of amplitude 0.5 at this
    // frequency, over whole cycles, gives about 0.5.
    return 2.0 * std::hypot(re, im) / static_cast<double>(to - from);
}

std::vector<unsigned char> tone_wav(int rate, int channels, int bits, double hertz, double amplitude,
                                    double seconds) {
    const int frames = static_cast<int>(std::lround(seconds * rate));
    const int bytes_per_sample = bits / 8;
    // For example, 0.5 s of 16-bit stereo at 44100 Hz is 22050 frames × 2 channels × 2 bytes =
    // 88200 data bytes.
    const uint32_t data_bytes = static_cast<uint32_t>(frames * channels * bytes_per_sample);
    std::vector<unsigned char> out;
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    auto put16 = [&](uint32_t v) {
        for (int i = 0; i < 2; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    auto text = [&](const char* t) { out.insert(out.end(), t, t + 4); };
    text("RIFF");
    // The RIFF size counts everything after this field: 4 bytes of "WAVE", 8 of chunk header, 16
    // of format and 8 of data header make 36, plus the data.
    put32(36 + data_bytes);
    text("WAVE");
    text("fmt ");
    put32(16);
    // Format tag 1 is uncompressed PCM; the byte rate and block align below follow from channels,
    // rate and sample width.
    put16(1);
    put16(static_cast<uint32_t>(channels));
    put32(static_cast<uint32_t>(rate));
    put32(static_cast<uint32_t>(rate * channels * bytes_per_sample));
    put16(static_cast<uint32_t>(channels * bytes_per_sample));
    put16(static_cast<uint32_t>(bits));
    text("data");
    put32(data_bytes);
    for (int i = 0; i < frames; ++i) {
        const double v = amplitude * std::sin(2.0 * M_PI * hertz * i / rate);
        for (int c = 0; c < channels; ++c) {
            if (bits == 8) {
                // 8-bit WAV samples are unsigned around 128, so +1 maps to 255 and -1 to 1. 16-bit
                // samples are signed, written little-endian by put16.
                out.push_back(static_cast<unsigned char>(std::lround(128.0 + v * 127.0)));
            } else {
                put16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 32767.0))));
            }
        }
    }
    return out;
}

// --- device --------------------------------------------------------------------------------

SoundDevice::SoundDevice(const char* driver) {
    // The folder carries the process id and test name, so concurrent runs and different tests
    // never share an output file.
    folder_ = stdfs::temp_directory_path() /
              ("si_sdl_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Leftovers from an earlier run with the same name are removed before the driver writes anew.
    stdfs::remove_all(folder_);
    stdfs::create_directories(folder_);
    output_ = folder_ / "output.raw";
    ::setenv("SDL_AUDIODRIVER", driver, 1);
    ::setenv("SDL_DISKAUDIOFILE", output_.c_str(), 1);
    // A buffer of 1024 frames (23 ms) every 2 ms: output runs about ten times faster
    // than real time.
    ::setenv("SDL_DISKAUDIODELAY", "2", 1);
    // OpenFile is pointed at this folder and the log emptied, so log_lines shows only what this
    // device logged.
    set_file_folder(folder_);
    clear_log();
    imp_ = si_sdl_library();
    // Without the library, started_ stays false and no back-end call is made.
    if (imp_ == nullptr) return;
    // One context record serves every device in the process; only its core pointer is set here
    // before each SoundInit.
    static CoreContext context{};
    context.core = test_core();
    started_ = imp_->ops->SoundInit(imp_, &context, nullptr) != 0;
}

SoundDevice::~SoundDevice() {
    // The back end is shut down only if shut_down_and_read has not already done so, and before the
    // Sound records it may still refer to are deleted.
    if (imp_ != nullptr && !shut_down_) imp_->ops->SoundShutdown(imp_);
    for (Sound* sound : sounds_) delete sound;
    std::error_code error;
    // The error_code overload reports failure instead of throwing, which a destructor must not do.
    stdfs::remove_all(folder_, error);
}

void SoundDevice::write(const std::string& name, const std::vector<unsigned char>& bytes) const {
    // A failure to write is not reported; a later load simply finds a missing or short file.
    std::ofstream(folder_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Sound* SoundDevice::load(const std::string& name, bool* loaded) {
    auto* sound = new Sound{};
    sound->imp_defaults[0].f = 1.0f;
    sound->imp_defaults[2].f = 1.0f;
    sound->imp_defaults[4].i = -1;
    // The device owns the record and deletes it in its destructor, after shutdown. A failed load
    // still returns the record.
    sounds_.push_back(sound);
    const bool ok = imp_->ops->SoundLoad(imp_, sound, name.c_str()) != 0;
    if (loaded != nullptr) *loaded = ok;
    return sound;
}

void SoundDevice::wait_for_output(double seconds) {
    // Each frame is two 16-bit samples, 4 bytes, so 0.2 s adds 8820 frames, or 35280 bytes, to the
    // size already written.
    const uintmax_t target = bytes_written(output_) + static_cast<uintmax_t>(seconds * kRate) * 4;
    EXPECT_TRUE(wait_until([&] { return bytes_written(output_) >= target; })) << "the device writes";
}

Output SoundDevice::shut_down_and_read() {
    // The back end is shut down first, so the driver has stopped writing before the file is read.
    imp_->ops->SoundShutdown(imp_);
    shut_down_ = true;
    Output out;
    std::ifstream in(output_, std::ios::binary);
    const uintmax_t size = bytes_written(output_);
    // Only whole 4-byte frames are kept; a trailing partial frame is dropped. The bytes are read
    // directly as int16_t in host byte order.
    out.samples.resize(static_cast<size_t>(size / 4) * 2);
    in.read(reinterpret_cast<char*>(out.samples.data()),
            static_cast<std::streamsize>(out.samples.size() * sizeof(int16_t)));
    return out;
}

Output SoundDevice::finish(int32_t handle_to_end, double extra_seconds) {
    // Polls the back end's Op15 for the handle until it returns 0, and only then waits for the
    // extra output.
    EXPECT_TRUE(wait_until([&] { return imp_->ops->Op15(imp_, handle_to_end) == 0; }))
        << "the sound ends";
    wait_for_output(extra_seconds);
    return shut_down_and_read();
}

Output SoundDevice::finish_after(double seconds) {
    wait_for_output(seconds);
    return shut_down_and_read();
}

std::vector<std::string> SoundDevice::log_lines() const {
    return logged_lines();
}

}  // namespace si_sdl::test
