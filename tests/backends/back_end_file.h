// A built test back end (tests/backends) copied to where the core will look for it.
// The test opens the same file, so it shares the library's state with the core: it
// chooses the answers before the run and reads the record of calls after it.
#pragma once

#include <dlfcn.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace mirvo::test {

// The file of a built test back end ("rec_renderer", "test_input", ...).
inline std::filesystem::path built_back_end(const std::string& name) {
    return std::filesystem::path(MIRVO_TEST_BACKENDS_DIR) / (name + ".so");
}

class BackEnd {
  public:
    BackEnd(const std::string& built, const std::filesystem::path& file) : prefix_(built) {
        std::filesystem::create_directories(file.parent_path());
        std::filesystem::copy_file(built_back_end(built), file,
                                   std::filesystem::copy_options::overwrite_existing);
        handle_ = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    ~BackEnd() {
        if (handle_ != nullptr) ::dlclose(handle_);
    }
    BackEnd(const BackEnd&) = delete;
    BackEnd& operator=(const BackEnd&) = delete;

    void answer(const std::string& operation, int64_t value) {
        symbol<void (*)(const char*, int64_t)>("_answer")(operation.c_str(), value);
    }
    // The recorded calls, one line each.
    std::vector<std::string> calls() {
        std::vector<std::string> lines;
        std::istringstream record(symbol<const char* (*)()>("_log")());
        for (std::string line; std::getline(record, line);) lines.push_back(line);
        return lines;
    }

  private:
    template <typename Function>
    Function symbol(const std::string& suffix) {
        void* address = handle_ != nullptr ? ::dlsym(handle_, (prefix_ + suffix).c_str()) : nullptr;
        if (address == nullptr)
            throw std::runtime_error("test back end without " + prefix_ + suffix);
        return reinterpret_cast<Function>(address);
    }

    std::string prefix_;
    void* handle_ = nullptr;
};

}  // namespace mirvo::test
