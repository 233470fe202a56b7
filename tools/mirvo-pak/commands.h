// The four commands of mirvo-pak. Each returns the process's exit code: 0 on
// success, 1 on failure (the reason is written to standard error).
#pragma once

#include <filesystem>

namespace mirvo::pak_tool {

int create_package(const std::filesystem::path& package, const std::filesystem::path& folder);
int list_package(const std::filesystem::path& package);
int extract_package(const std::filesystem::path& package, const std::filesystem::path& folder);
int verify_package(const std::filesystem::path& package);

}  // namespace mirvo::pak_tool
