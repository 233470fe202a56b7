// ELF identity and the child-process probe.
#include "libraries.h"

#include <dlfcn.h>
#include <elf.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "mirvo/program.h"

namespace mirvo_check {

std::string ElfIdentity::describe() const {
    std::string machine_name;
    // Machine numbers not listed here are shown by number, as "machine N".
    switch (machine) {
        case EM_386: machine_name = "x86"; break;
        case EM_X86_64: machine_name = "x86-64"; break;
        case EM_ARM: machine_name = "ARM"; break;
        case EM_AARCH64: machine_name = "AArch64"; break;
        case EM_RISCV: machine_name = "RISC-V"; break;
        default: machine_name = "machine " + std::to_string(machine);
    }
    // Any class other than ELFCLASS32 is described as 64-bit.
    return std::string(elf_class == ELFCLASS32 ? "32-bit " : "64-bit ") + machine_name;
}

std::optional<ElfIdentity> read_elf_identity(const std::string& path, std::string& reason) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        reason = "cannot be read";
        return std::nullopt;
    }
    // Twenty bytes cover e_ident (16 bytes), e_type (2) and e_machine (2), which sit at the same
    // offsets in 32-bit and 64-bit files.
    unsigned char header[20] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    // A file shorter than this header or with the wrong magic bytes is reported as not ELF.
    if (in.gcount() < static_cast<std::streamsize>(sizeof header) ||
        std::memcmp(header, ELFMAG, SELFMAG) != 0) {
        reason = "is not an ELF file (a Windows DLL or a text file?)";
        return std::nullopt;
    }
    ElfIdentity identity;
    identity.elf_class = header[EI_CLASS];
    // e_machine follows e_type, in the file's byte order.
    const bool little = header[EI_DATA] == ELFDATA2LSB;
    // The same two bytes read differently by byte order: 0x28 0x00 is 40 in a little-endian file,
    // and 0x00 0x28 is 40 in a big-endian one.
    identity.machine = little ? header[18] | header[19] << 8 : header[18] << 8 | header[19];
    return identity;
}

namespace {

// The child's report: one line a fact, "key value".
void child_probe(int out, const std::string& path, const std::vector<std::string>& exports,
                 bool program_library) {
    auto say = [out](const std::string& line) {
        const std::string text = line + "\n";
        // A failed write ends the child with code 3, so the parent sees a normal exit without the
        // rest of the report.
        if (write(out, text.data(), text.size()) < 0) _exit(3);
    };
    // RTLD_NOW makes an unresolved symbol fail here, reported through dlerror, rather than at its
    // first call.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* error = dlerror();
        say(std::string("error ") + (error != nullptr ? error : "unknown"));
        return;
    }
    say("loaded");
    for (const std::string& name : exports)
        if (dlsym(library, name.c_str()) != nullptr) say("export " + name);
    if (!program_library) return;
    if (auto get = reinterpret_cast<MV_GetProgramInterfaceFn>(dlsym(library, "MV_GetProgramInterface"))) {
        static ProgramInterface record;
        // The record is zeroed first, so an api_version the export leaves unset reports 0.
        std::memset(static_cast<void*>(&record), 0, sizeof record);
        // A nonzero return counts as success and reports the record's version; zero reports
        // "refused".
        if (get(&record, MV_API_VERSION) != 0) say("version " + std::to_string(record.api_version));
        else say("refused");
    } else if (auto old = reinterpret_cast<MV_GetInterfaceFn>(dlsym(library, "MV_GetInterface"))) {
        if (ProgramInterface* record = old()) say("version " + std::to_string(record->api_version));
        else say("refused");
    }
}

}  // namespace

// The child loads the library and writes its report to the pipe; the parent reads until end of
// file, reaps the child, then parses the lines and checks how the child ended.
LoadResult probe_library(const std::string& path, const std::vector<std::string>& exports,
                         bool program_library) {
    LoadResult result;
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) {
        result.error = "cannot start the probe";
        return result;
    }
    // Flushing first means output still buffered here is not written a second time from the
    // child's copy of the buffers, for example if the library calls exit.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(pipe_ends[0]);
        // SIGALRM's default action kills the child after 10 seconds, which the parent reports as a
        // time-out.
        alarm(10);  // a library whose start-up hangs
        child_probe(pipe_ends[1], path, exports, program_library);
        close(pipe_ends[1]);
        // _exit skips atexit handlers and the library's static destructors, so the report ends
        // with the child's own exit code 0.
        _exit(0);
    }
    // The parent closes its write end, so the read loop sees end of file once the child's end is
    // closed; this happens before the fork-failure check, so that path also closes both ends.
    close(pipe_ends[1]);
    if (child < 0) {
        close(pipe_ends[0]);
        result.error = "cannot start the probe";
        return result;
    }
    std::string report;
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipe_ends[0], buffer, sizeof buffer)) > 0) report.append(buffer, static_cast<size_t>(n));
    close(pipe_ends[0]);
    int status = 0;
    waitpid(child, &status, 0);

    // Lines are split on '\n'; a last line with no newline is still handled.
    size_t start = 0;
    while (start < report.size()) {
        size_t end = report.find('\n', start);
        if (end == std::string::npos) end = report.size();
        const std::string line = report.substr(start, end - start);
        start = end + 1;
        if (line == "loaded") result.loaded = true;
        else if (line.rfind("error ", 0) == 0) result.error = line.substr(6);
        else if (line.rfind("export ", 0) == 0) result.exports.push_back(line.substr(7));
        else if (line.rfind("version ", 0) == 0) {
            result.has_version = true;
            result.api_version = static_cast<int32_t>(std::stol(line.substr(8)));
        } else if (line == "refused") {
            result.refused = true;
        }
    }
    // A normal exit with neither "loaded" nor an error means the library ended the process itself:
    // a constructor calling exit(5) gives "ended the process with code 5".
    if (WIFEXITED(status) && !result.loaded && result.error.empty())
        result.crash = "crashed while loading (it ended the process with code " +
                       std::to_string(WEXITSTATUS(status)) + ")";
    // Death by a signal replaces any exit-based message; SIGALRM means the 10-second alarm fired.
    if (WIFSIGNALED(status))
        result.crash = WTERMSIG(status) == SIGALRM
                           ? std::string("did not finish loading within 10 seconds")
                           : std::string("crashed while loading (") + strsignal(WTERMSIG(status)) + ")";
    return result;
}

}  // namespace mirvo_check
