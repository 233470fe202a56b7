// Shared libraries as the checker looks at them: the ELF header, and a load in a
// child process (so that a library that crashes or hangs while loading cannot take
// the checker with it) that reports what the engine would find.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mirvo_check {

struct ElfIdentity {
    int elf_class = 0;   // 1: 32-bit, 2: 64-bit
    int machine = 0;     // e_machine
    std::string describe() const;
};
// Null with a reason when the file is not an ELF file.
std::optional<ElfIdentity> read_elf_identity(const std::string& path, std::string& reason);

struct LoadResult {
    bool loaded = false;
    std::string error;                 // the loader's reason (missing file, undefined symbol...)
    std::vector<std::string> exports;  // of the names asked for, those found
    bool has_version = false;          // a program library answered its record
    bool refused = false;              // its export returned failure
    int32_t api_version = 0;
    std::string crash;                 // how the child ended when it did not report
};

// Loads `path` with every symbol resolved, looks up `exports`, and with
// `program_library` calls the program's export to read the interface version it
// reports.
LoadResult probe_library(const std::string& path, const std::vector<std::string>& exports,
                         bool program_library);

}  // namespace mirvo_check
