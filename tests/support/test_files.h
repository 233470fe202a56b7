// Small file helpers of the tests that run a built game and read what it left.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace mirvo::test {

// The whole of a file as bytes; empty when it cannot be read.
inline std::string read_text(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The first file named `name` anywhere below `folder`; empty when there is none.
inline std::filesystem::path find_file(const std::filesystem::path& folder,
                                       const std::string& name) {
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
        if (entry.path().filename() == name) return entry.path();
    return {};
}

}  // namespace mirvo::test
