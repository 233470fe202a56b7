// The si_sdl library as the core sees it: loaded from its file, given a small core
// table (log, file reading from a test folder), and played through SDL's "disk"
// audio driver, whose output file the tests read back as 16-bit stereo samples.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "mirvo/mirvo.h"

namespace si_sdl::test {

// Interleaved 16-bit stereo frames.
struct Output {
    std::vector<int16_t> samples;
    int64_t frames() const { return static_cast<int64_t>(samples.size() / 2); }
    int16_t left(int64_t frame) const { return samples[static_cast<size_t>(2 * frame)]; }
    int16_t right(int64_t frame) const { return samples[static_cast<size_t>(2 * frame + 1)]; }
    // The first frame with a sample beyond the threshold; -1 when none.
    int64_t onset(int threshold = 64) const;
    // The last frame with any sample not 0; -1 when all are silent.
    int64_t last_sound() const;
    // Peak and root mean square of a channel (0 left, 1 right) over frames [from, to), in 0..1.
    double peak(int channel, int64_t from, int64_t to) const;
    double rms(int channel, int64_t from, int64_t to) const;
    // Strength of a frequency in a channel over frames [from, to) (Goertzel), as an
    // amplitude in 0..1.
    double tone(int channel, int64_t from, int64_t to, double hertz) const;
};

constexpr int kRate = 44100;

// A 16-bit PCM WAV of a sine tone (channels 1 or 2, amplitude 0..1).
std::vector<unsigned char> tone_wav(int rate, int channels, int bits, double hertz, double amplitude,
                                    double seconds);

class SoundDevice {
public:
    // Starts the back end on the disk driver (or the driver named), writing to a file
    // of the test's own folder.
    explicit SoundDevice(const char* driver = "disk");
    ~SoundDevice();
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

    bool started() const { return started_; }
    SoundImp* imp() const { return imp_; }
    const SoundImpOps& ops() const { return *imp_->ops; }
    const std::filesystem::path& folder() const { return folder_; }

    // Writes a file into the folder the back end reads "res://" from.
    void write(const std::string& name, const std::vector<unsigned char>& bytes) const;
    // A fresh Sound record loaded from the file; its load result in `loaded`.
    Sound* load(const std::string& name, bool* loaded = nullptr);

    // Waits until the handle's sound has ended, then for `extra_seconds` more of
    // output, shuts the back end down and reads what it wrote.
    Output finish(int32_t handle_to_end, double extra_seconds = 0.2);
    // Waits for `seconds` of output after now, then shuts down and reads.
    Output finish_after(double seconds);

    std::vector<std::string> log_lines() const;

private:
    void wait_for_output(double seconds);
    Output shut_down_and_read();

    SoundImp* imp_ = nullptr;
    bool started_ = false;
    bool shut_down_ = false;
    std::filesystem::path folder_;
    std::filesystem::path output_;
    std::vector<Sound*> sounds_;
};

// The si_sdl library, loaded once.
SoundImp* si_sdl_library();
// The core table the tests hand the back end.
MirvoInterface* test_core();
// Lines logged through it since the last call of clear_log().
std::vector<std::string> logged_lines();
void clear_log();
// Where OpenFile finds its files.
void set_file_folder(const std::filesystem::path& folder);

}  // namespace si_sdl::test
