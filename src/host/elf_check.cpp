// Reads an ELF file's header and program headers and checks that every loadable
// segment's bytes are present in the file.
#include "host/elf_check.h"

#include <elf.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace mirvo::host {

namespace {

#if defined(__LP64__)
using ElfHeader = Elf64_Ehdr;
using ProgramHeader = Elf64_Phdr;
// The class byte a file must carry in e_ident[EI_CLASS]. e_ident lies at the start of both header
// layouts, so the class can be tested after reading the header in this process's layout.
constexpr unsigned char kClass = ELFCLASS64;
#else
using ElfHeader = Elf32_Ehdr;
using ProgramHeader = Elf32_Phdr;
constexpr unsigned char kClass = ELFCLASS32;
#endif

#if defined(__x86_64__)
// The e_machine value a file must carry to load in this process; a processor without one listed
// here stops the build.
constexpr unsigned kMachine = EM_X86_64;
#elif defined(__i386__)
constexpr unsigned kMachine = EM_386;
#elif defined(__aarch64__)
constexpr unsigned kMachine = EM_AARCH64;
#elif defined(__arm__)
constexpr unsigned kMachine = EM_ARM;
#elif defined(__riscv)
constexpr unsigned kMachine = EM_RISCV;
#else
#error "unknown processor: add its ELF machine"
#endif

// Owns one read-only stdio handle for a single check and closes it on destruction, so every early
// return in the checker releases the file. handle is null when opening failed, and read_at must
// not be called then.
struct File {
    explicit File(const std::string& path) : handle(std::fopen(path.c_str(), "rb")) {}
    ~File() {
        if (handle != nullptr) std::fclose(handle);
    }
    // Seeks to an absolute offset and reads exactly size bytes. A failed seek or a short read
    // gives false, for example when the file ends before the range does.
    bool read_at(unsigned long long offset, void* out, size_t size) {
        return std::fseek(handle, static_cast<long>(offset), SEEK_SET) == 0 &&
               std::fread(out, 1, size, handle) == size;
    }
    std::FILE* handle;
};

}  // namespace

bool is_complete_shared_object(const std::string& path, std::string& error) {
    File file(path);
    if (file.handle == nullptr) {
        error = path + ": cannot open shared object file";
        return false;
    }
    // The file's size, found by seeking to its end, bounds every offset checked below. read_at
    // always seeks to an absolute offset, so the position left here does not matter.
    std::fseek(file.handle, 0, SEEK_END);
    long end = std::ftell(file.handle);
    if (end < 0) {
        error = path + ": cannot measure the file";
        return false;
    }
    auto size = static_cast<unsigned long long>(end);

    ElfHeader header{};
    // A file shorter than sizeof(ElfHeader) also fails this read and is reported as not ELF.
    if (!file.read_at(0, &header, sizeof header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
        error = path + ": not an ELF file (a Windows DLL or a text file?)";
        return false;
    }
    if (header.e_ident[EI_CLASS] != kClass) {
        error = path + (header.e_ident[EI_CLASS] == ELFCLASS32 ? " is 32-bit" : " is 64-bit") +
                " but this engine is " + (kClass == ELFCLASS32 ? "32-bit" : "64-bit") +
                ": build it for the engine's architecture" +
                (header.e_ident[EI_CLASS] == ELFCLASS32 ? " (without -m32)" : "");
        return false;
    }
    if (header.e_machine != kMachine) {
        error = path + " is built for another processor (ELF machine " + std::to_string(header.e_machine) +
                ", this engine's is " + std::to_string(kMachine) + "): build it for the engine's architecture";
        return false;
    }
    if (header.e_type != ET_DYN) {
        error = path + ": not a shared object (build it with -shared)";
        return false;
    }
    // The entry size must equal this layout's size because the table is read straight into
    // ProgramHeader values. The product is taken in unsigned long long so it cannot wrap. Example:
    // e_phoff 64 with 7 entries of 56 bytes ends at 456, so a file under 456 bytes is refused.
    if (header.e_phentsize != sizeof(ProgramHeader) || header.e_phnum == 0 ||
        header.e_phoff + static_cast<unsigned long long>(header.e_phnum) * sizeof(ProgramHeader) > size) {
        error = path + ": program headers lie outside the file";
        return false;
    }
    std::vector<ProgramHeader> segments(header.e_phnum);
    if (!file.read_at(header.e_phoff, segments.data(), segments.size() * sizeof(ProgramHeader))) {
        error = path + ": program headers cannot be read";
        return false;
    }
    for (const ProgramHeader& segment : segments) {
        // Only PT_LOAD and PT_DYNAMIC segments are checked; other kinds, such as notes, are
        // skipped even when they point past the end.
        if (segment.p_type != PT_LOAD && segment.p_type != PT_DYNAMIC) continue;
        // p_offset is tested against size first, so size - p_offset cannot underflow and no
        // offset-plus-length sum can overflow. Example: size 1000, p_offset 900, p_filesz 200: 200
        // > 100, so the file is refused.
        if (segment.p_offset > size || segment.p_filesz > size - segment.p_offset) {
            error = path + ": file too short (a segment ends past the end of the file)";
            return false;
        }
    }
    return true;
}

}  // namespace mirvo::host
