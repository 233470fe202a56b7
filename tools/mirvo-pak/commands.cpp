// create, list, extract and verify, over the package format the core reads.
#include "commands.h"

#include <algorithm>
#include <cstdarg>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "fs/pak_format.h"
#include "progress.h"

namespace mirvo::pak_tool {

namespace fs = std::filesystem;
namespace pak = mirvo::fs::pak;

namespace {

// Upper bound on the copy buffer: 1 << 20 bytes, one MiB. copy_bytes allocates the smaller of this
// and the size to copy, so a 300-byte entry gets a 300-byte buffer, and a 5 MiB file is moved in
// five passes of one MiB each.
constexpr size_t kCopyChunk = 1 << 20;

using FilePtr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// The stream closes when the pointer goes out of scope. A failed open gives a null pointer with
// errno left by fopen, which callers test against nullptr and report with strerror.
FilePtr open_stream(const fs::path& path, const char* mode) {
    return FilePtr(std::fopen(path.c_str(), mode), &std::fclose);
}

// Every error line starts with the tool's name and ends with a newline. The attribute lets the
// compiler check the arguments against the format string, as it does for printf.
__attribute__((format(printf, 1, 2))) void fail(const char* format, ...) {
    std::fputs("mirvo-pak: ", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

// Problems of one kind are named for the first few entries only, then counted: a
// damaged package can hold millions of bad entries, and a line for each helps no one.
class ProblemReport {
  public:
    // With eight entries of one kind, five lines are printed and finish adds "3 more entries not
    // shown".
    static constexpr size_t kShownPerKind = 5;

    explicit ProblemReport(std::FILE* stream) : stream_(stream) {}

    // `kind` names the problem, `line` is the full line for this entry.
    void add(const std::string& kind, const std::string& line) {
        // The map creates a zero count on a kind's first use. The post-increment compares the
        // count from before this entry, so entries one to five print and later ones are only
        // counted.
        size_t& seen = counts_[kind];
        if (seen++ < kShownPerKind) std::fprintf(stream_, "%s\n", line.c_str());
    }

    // One closing line for each kind with more entries than were shown.
    void finish(const char* prefix) {
        // Kinds come out in the map's sorted order, not in the order they were first added.
        for (const auto& [kind, count] : counts_)
            if (count > kShownPerKind)
                std::fprintf(stream_, "%s%zu more entries not shown: %s\n", prefix,
                             count - kShownPerKind, kind.c_str());
    }

    // True only while add has never been called, so callers read it as "nothing was reported".
    bool empty() const { return counts_.empty(); }

  private:
    std::FILE* stream_;
    std::map<std::string, size_t> counts_;
};

// Lets the directory reader pull bytes from a C stream. It does not own the stream; LoadedPackage
// keeps it open.
class StreamSource : public pak::Source {
  public:
    explicit StreamSource(std::FILE* file) : file_(file) {}
    bool seek(uint32_t position) override {
        return std::fseek(file_, static_cast<long>(position), SEEK_SET) == 0;
    }
    size_t read(void* buffer, size_t length) override {
        // Returns the number of bytes actually read, which is short at end of file or on error,
        // unchanged.
        return std::fread(buffer, 1, length, file_);
    }

  private:
    std::FILE* file_;
};

// Keeps the open stream together with the directory read from it, so extract can later seek to
// entry offsets in the same file.
struct LoadedPackage {
    FilePtr file{nullptr, &std::fclose};
    uint64_t size = 0;
    pak::ReadResult result;
};

// Opens a package and reads its directory; nullopt when the file cannot be read.
std::optional<LoadedPackage> load_package(const fs::path& path) {
    std::error_code error;
    // The error_code overloads report failures instead of throwing. Both a failure and a not-found
    // status end in the branch below; with no error code set, the message falls back to "no such
    // file or directory".
    const fs::file_status status = fs::status(path, error);
    if (error || !fs::exists(status)) {
        fail("cannot open '%s': %s", path.c_str(),
             (error ? error : std::make_error_code(std::errc::no_such_file_or_directory)).message().c_str());
        return std::nullopt;
    }
    // Folders, devices and other non-regular paths are refused before any open.
    if (!fs::is_regular_file(status)) {
        fail("'%s' is not a file", path.c_str());
        return std::nullopt;
    }
    LoadedPackage package;
    package.size = fs::file_size(path, error);
    package.file = open_stream(path, "rb");
    // A file_size failure is reported through its error code. Otherwise the stream is null and
    // errno comes from fopen.
    if (error || package.file == nullptr) {
        fail("cannot open '%s': %s", path.c_str(), (error ? error.message() : std::strerror(errno)).c_str());
        return std::nullopt;
    }
    // The source is needed only while the directory is read. A damaged package is still returned,
    // with result.problem set, and each command decides what to do with it.
    StreamSource source(package.file.get());
    package.result = pak::read_directory(source, package.size);
    return package;
}

std::string problem_text(const pak::ReadResult& result, uint64_t file_size) {
    // Three problems get extra detail. SizeMismatch with stored 4096 and a 4000-byte file adds
    // "(stored 4096 bytes, the file has 4000)". Entries are numbered from 1, so result.entry 0
    // prints as "entry 1". The EntryOutside name is added only when the index lies within the
    // entries read.
    std::string text = pak::describe(result.problem);
    if (result.problem == pak::Problem::SizeMismatch)
        text += " (stored " + std::to_string(result.directory.stored_size) + " bytes, the file has " +
                std::to_string(file_size) + ")";
    if (result.problem == pak::Problem::EntryOutside &&
        result.entry < result.directory.entries.size())
        text += " (entry " + std::to_string(result.entry + 1) + ", '" +
                result.directory.entries[result.entry].name + "')";
    else if (result.problem == pak::Problem::DirectoryTruncated)
        text += " (entry " + std::to_string(result.entry + 1) + ")";
    return text;
}

// Copies `size` bytes from `in` at its position to `out`; false on a short read or
// a failed write.
bool copy_bytes(std::FILE* in, std::FILE* out, uint64_t size, Progress& progress, uint64_t& done,
                uint64_t done_files) {
    // A zero size gives an empty buffer, the loop never runs, and the result is true.
    std::vector<unsigned char> buffer(static_cast<size_t>(std::min<uint64_t>(size, kCopyChunk)));
    while (size > 0) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(size, buffer.size()));
        // A short read means the input ended early. For create this is a file that shrank after
        // the scan; for extract it is an entry running past the end of the package.
        if (std::fread(buffer.data(), 1, want, in) != want) return false;
        if (std::fwrite(buffer.data(), 1, want, out) != want) return false;
        size -= want;
        // done is a running total across all files, owned by the caller, so the percentage covers
        // the whole command and not just this file.
        done += want;
        progress.update(done, done_files);
    }
    return true;
}

bool write_all(std::FILE* out, const std::vector<unsigned char>& bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
}

struct SourceFile {
    fs::path path;
    std::string name;  // forward slashes, relative to the folder
    uint64_t size = 0;
};

// Folds only ASCII A-Z. Other bytes, including UTF-8 sequences, stay as they are, so names that
// differ only in the case of other letters are not flagged.
std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Why an entry cannot be written below the extraction folder; empty when it can.
std::string unsafe_reason(const pak::Entry& entry) {
    const std::string& name = entry.name;
    if (entry.name_cut) return "its name is not terminated";
    if (name.empty()) return "its name is empty";
    if (name.front() == '/') return "its name is absolute";
    if (name.find('\\') != std::string::npos) return "its name contains a backslash";
    if (name.back() == '/') return "its name is a folder";
    // Walks each slash-separated component; the last one is reached when no slash follows. For
    // "a/../b" the components are "a", "..", "b" and the entry is refused. "a..b" is one component
    // and passes.
    for (size_t start = 0; start <= name.size();) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        // compare returns 0 only when the component is exactly "..", so "..a" and "a.." pass.
        if (name.compare(start, end - start, "..") == 0) return "its name leads out of the folder";
        start = end + 1;
    }
    return {};
}

}  // namespace

int create_package(const fs::path& package, const fs::path& folder) {
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        fail("'%s' is not a folder", folder.c_str());
        return 1;
    }
    // Everything is written to "<package>.partial" and renamed only after a complete write, so a
    // failed create leaves nothing at the package path.
    const fs::path partial = fs::path(package.string() + ".partial");

    // Links are followed, to files and to folders alike; a link back to a folder
    // already being packed is skipped (it would never end).
    std::vector<SourceFile> files;
    // The root is seeded in its canonical form, so a link that leads back to the root is caught
    // like any other repeated folder.
    std::set<fs::path> folders_seen = {fs::canonical(folder, error)};
    fs::recursive_directory_iterator it(folder, fs::directory_options::follow_directory_symlink, error);
    // increment with an error code stops the loop on the first read failure instead of throwing;
    // the failure is reported after the loop.
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const fs::directory_entry& item = *it;
        std::error_code ignored;
        // Folders add no entry of their own; they are only descended into. When canonical fails,
        // or the real folder was seen before, descent into this one item is switched off.
        if (item.is_directory(ignored)) {
            const fs::path real = fs::canonical(item.path(), ignored);
            if (ignored || !folders_seen.insert(real).second) {
                std::fprintf(stderr, "mirvo-pak: skipping '%s': a link to a folder already packed\n",
                             item.path().c_str());
                it.disable_recursion_pending();
            }
            continue;
        }
        // Sockets, FIFOs and broken links are skipped with a message, and create carries on.
        if (!item.is_regular_file(ignored)) {
            std::fprintf(stderr, "mirvo-pak: skipping '%s': not a regular file\n",
                         item.path().c_str());
            continue;
        }
        // The package being written may lie inside the folder.
        if (fs::equivalent(item.path(), package, ignored) ||
            fs::equivalent(item.path(), partial, ignored))
            continue;
        SourceFile file;
        file.path = item.path();
        // Names are relative to the folder with forward slashes on every platform: for folder
        // "data", the file "data/maps/a.bin" becomes "maps/a.bin".
        file.name = item.path().lexically_relative(folder).generic_string();
        // A size that cannot be read aborts the whole create.
        file.size = item.file_size(error);
        if (error) break;
        files.push_back(std::move(file));
    }
    if (error) {
        fail("cannot read the folder '%s': %s", folder.c_str(), error.message().c_str());
        return 1;
    }

    // Every name is checked before returning, so all bad names are reported in one run.
    // Backslashes are fatal, since extract refuses them; ".." only warns.
    bool names_ok = true;
    for (const SourceFile& file : files) {
        if (file.name.size() > pak::kMaxNameLength) {
            fail("entry name too long (%zu characters, at most %zu): %s", file.name.size(),
                 pak::kMaxNameLength, file.name.c_str());
            names_ok = false;
        } else if (file.name.find('\\') != std::string::npos) {
            fail("entry name contains a backslash: %s", file.name.c_str());
            names_ok = false;
        } else if (file.name.find("..") != std::string::npos) {
            std::fprintf(stderr,
                         "mirvo-pak: warning: '%s' contains '..'; the engine refuses such names\n",
                         file.name.c_str());
        }
    }
    if (!names_ok) return 1;

    // Byte order gives a fixed entry order whatever order the folder was walked in. by_lower then
    // keeps the name that sorts first for each folded key: "Map.bin" before "map.bin", since
    // uppercase letters have lower byte values.
    std::sort(files.begin(), files.end(),
              [](const SourceFile& a, const SourceFile& b) { return a.name < b.name; });
    std::map<std::string, std::string> by_lower;
    for (const SourceFile& file : files) {
        auto [it_lower, added] = by_lower.emplace(lower(file.name), file.name);
        if (!added)
            std::fprintf(
                stderr,
                "mirvo-pak: warning: '%s' and '%s' differ only in letter case; the engine finds "
                "only '%s'\n",
                it_lower->second.c_str(), file.name.c_str(), it_lower->second.c_str());
    }

    // Header, then the data of every entry in order, then the directory.
    std::vector<pak::Entry> entries;
    // Data starts right after the header, and each offset is the running sum of the earlier sizes.
    // With files of 10 and 20 bytes, the offsets are kHeaderSize and kHeaderSize + 10, and the
    // directory follows at kHeaderSize + 30.
    uint64_t offset = pak::kHeaderSize;
    uint64_t data_bytes = 0;
    for (const SourceFile& file : files) {
        pak::Entry entry;
        entry.name = file.name;
        // kLargestPackage is printed with %u, an unsigned int. A total that passes the check below
        // therefore keeps every offset and size within 32 bits, and then these clamps change
        // nothing.
        entry.offset = static_cast<uint32_t>(std::min<uint64_t>(offset, UINT32_MAX));
        entry.size = static_cast<uint32_t>(std::min<uint64_t>(file.size, UINT32_MAX));
        entries.push_back(std::move(entry));
        offset += file.size;
        data_bytes += file.size;
    }
    // After the loop, offset is where the directory begins.
    const uint64_t total = offset + pak::directory_size(entries);
    if (total > pak::kLargestPackage) {
        fail("the package would take %llu bytes; the engine opens packages of at most %u bytes",
             static_cast<unsigned long long>(total), pak::kLargestPackage);
        return 1;
    }

    // "wb" truncates any .partial file already at that path.
    FilePtr out = open_stream(partial, "wb");
    if (out == nullptr) {
        fail("cannot create '%s': %s", partial.c_str(), std::strerror(errno));
        return 1;
    }
    Progress progress("create", data_bytes, files.size());
    // Ends the progress line before the message, closes the stream before removing the partial
    // file, and yields the exit code 1.
    auto give_up = [&](const std::string& why) {
        progress.finish();
        fail("%s", why.c_str());
        out.reset();
        fs::remove(partial, error);
        return 1;
    };
    // The header is given the directory's position (offset after the data loop) and the package's
    // total size.
    if (!write_all(out.get(),
                   pak::header_bytes(static_cast<uint32_t>(offset), static_cast<uint32_t>(total))))
        return give_up("cannot write '" + partial.string() + "'");

    uint64_t done = 0;
    for (size_t index = 0; index < files.size(); ++index) {
        const SourceFile& file = files[index];
        FilePtr in = open_stream(file.path, "rb");
        if (in == nullptr) return give_up("cannot open '" + file.path.string() + "'");
        // Exactly the size recorded during the scan is copied. A short read catches a file that
        // shrank, and the fgetc test, which must hit end of file, catches one that grew. index + 1
        // counts this file as done for the progress line.
        if (!copy_bytes(in.get(), out.get(), file.size, progress, done, index + 1) ||
            std::fgetc(in.get()) != EOF)
            return give_up("'" + file.path.string() +
                           "' changed while it was read, or writing failed");
    }
    // Flushing and closing are both checked, so a buffered write that fails surfaces before the
    // rename. release hands the stream to fclose so the FilePtr does not close it a second time.
    if (!write_all(out.get(), pak::directory_bytes(entries)) || std::fflush(out.get()) != 0 ||
        std::fclose(out.release()) != 0)
        return give_up("cannot write '" + partial.string() + "'");

    progress.finish();
    // As with POSIX rename, an existing file at the package path is replaced.
    fs::rename(partial, package, error);
    if (error) {
        fail("cannot rename '%s' to '%s': %s", partial.c_str(), package.c_str(),
             error.message().c_str());
        fs::remove(partial, error);
        return 1;
    }
    std::printf("%s: %zu entries, %llu bytes\n", package.c_str(), entries.size(),
                static_cast<unsigned long long>(total));
    return 0;
}

// Prints one tab-separated line per entry: name, offset, size. A package with any directory
// problem is refused instead.
int list_package(const fs::path& package) {
    std::optional<LoadedPackage> loaded = load_package(package);
    if (!loaded) return 1;
    if (loaded->result.problem != pak::Problem::None) {
        fail("%s: %s", package.c_str(), problem_text(loaded->result, loaded->size).c_str());
        return 1;
    }
    for (const pak::Entry& entry : loaded->result.directory.entries)
        std::printf("%s\t%u\t%u\n", entry.name.c_str(), entry.offset, entry.size);
    return 0;
}

int extract_package(const fs::path& package, const fs::path& folder) {
    std::optional<LoadedPackage> loaded = load_package(package);
    if (!loaded) return 1;
    const pak::ReadResult& result = loaded->result;
    if (result.problem != pak::Problem::None) {
        fail("%s: %s", package.c_str(), problem_text(result, loaded->size).c_str());
        return 1;
    }

    // Every name is checked before anything is written, as the file it becomes:
    // "x.txt" and "./x.txt" are one file, and "a" cannot be a file when "a/b" needs
    // it as a folder.
    ProblemReport refused(stderr);
    std::map<std::string, std::string> files;  // resolved name -> entry name
    std::map<std::string, std::string> folders;  // resolved folder -> an entry below it
    for (const pak::Entry& entry : result.directory.entries) {
        std::string reason = unsafe_reason(entry);
        // Normalising folds "." parts and doubled slashes: "./x.txt" becomes "x.txt" and "a//b"
        // becomes "a/b". ".." never reaches here unrefused.
        const std::string resolved = fs::path(entry.name).lexically_normal().generic_string();
        // A name that normalises to nothing, ".", or a trailing slash names a folder: for example,
        // "a/." becomes "a/".
        if (reason.empty() && (resolved.empty() || resolved == "." || resolved.back() == '/'))
            reason = "its name is a folder";
        if (reason.empty()) {
            if (auto it = files.find(resolved); it != files.end())
                reason = it->second == entry.name ? "it appears twice" : "it is the same file as '" + it->second + "'";
            else if (auto below = folders.find(resolved); below != folders.end())
                reason = "it is the folder of '" + below->second + "'";
        }
        if (reason.empty()) {
            // Walks the parent folders upward; "a/b/c" checks "a/b", then "a". A parent that an
            // earlier entry takes as a file refuses this entry. Otherwise each parent is recorded
            // as a needed folder, with the first entry that needed it kept.
            for (fs::path folder = fs::path(resolved).parent_path(); !folder.empty(); folder = folder.parent_path()) {
                if (auto it = files.find(folder.generic_string()); it != files.end()) {
                    reason = "its folder '" + folder.generic_string() + "' is the file '" + it->second + "'";
                    break;
                }
                folders.emplace(folder.generic_string(), entry.name);
            }
        }
        if (reason.empty()) files.emplace(resolved, entry.name);
        // Problems of one kind share the text before any quoted name.
        if (!reason.empty())
            refused.add(reason.substr(0, reason.find('\'')),
                        "mirvo-pak: refusing entry '" + entry.name + "': " + reason);
    }
    // Any refusal ends the command before the folder is touched.
    if (!refused.empty()) {
        refused.finish("mirvo-pak: ");
        return 1;
    }

    std::error_code error;
    // Only a new folder, or an existing empty one, is accepted, so extracted files never mix with
    // older ones.
    if (fs::exists(folder, error)) {
        if (!fs::is_directory(folder, error) || !fs::is_empty(folder, error)) {
            fail("'%s' is not an empty folder; extract into a new or empty folder", folder.c_str());
            return 1;
        }
    } else if (!fs::create_directories(folder, error)) {
        fail("cannot create '%s': %s", folder.c_str(), error.message().c_str());
        return 1;
    }

    uint64_t total = 0;
    for (const pak::Entry& entry : result.directory.entries) total += entry.size;
    Progress progress("extract", total, result.directory.entries.size());
    uint64_t done = 0;
    size_t index = 0;
    for (const pak::Entry& entry : result.directory.entries) {
        // The raw entry name is used here; the checks above showed it differs from its resolved
        // form only by "." parts or doubled slashes.
        const fs::path target = folder / fs::path(entry.name);
        // On success, the error_code overload clears error, so a value left over from earlier
        // calls does not block the open.
        fs::create_directories(target.parent_path(), error);
        // "x": never replace a file, not even one an earlier entry wrote.
        FilePtr out = error ? FilePtr(nullptr, &std::fclose) : open_stream(target, "wbx");
        if (out == nullptr) {
            const std::string why = error ? error.message() : std::strerror(errno);
            progress.finish();
            fail("cannot create '%s': %s", target.c_str(), why.c_str());
            return 1;
        }
        // Seeks to the entry's data in the package, copies entry.size bytes, and checks the close
        // so a failed final write is caught. ++index counts this entry as done for the progress
        // line.
        if (std::fseek(loaded->file.get(), static_cast<long>(entry.offset), SEEK_SET) != 0 ||
            !copy_bytes(loaded->file.get(), out.get(), entry.size, progress, done, ++index) ||
            std::fclose(out.release()) != 0) {
            progress.finish();
            fail("cannot extract '%s'", entry.name.c_str());
            return 1;
        }
    }
    progress.finish();
    std::printf("%s: %zu entries extracted into %s\n", package.c_str(),
                result.directory.entries.size(), folder.c_str());
    return 0;
}

// Unlike list and extract, verify writes its findings to standard output. Beyond the directory
// checks, it refuses names cut off in their field, which extract would also refuse.
int verify_package(const fs::path& package) {
    std::optional<LoadedPackage> loaded = load_package(package);
    if (!loaded) return 1;
    const pak::ReadResult& result = loaded->result;
    if (result.problem != pak::Problem::None) {
        std::printf("%s: %s\n", package.c_str(), problem_text(result, loaded->size).c_str());
        return 1;
    }
    ProblemReport unterminated(stdout);
    for (size_t index = 0; index < result.directory.entries.size(); ++index) {
        if (!result.directory.entries[index].name_cut) continue;
        unterminated.add("names not terminated",
                         package.string() + ": the name of entry " + std::to_string(index + 1) +
                             " is not terminated within " + std::to_string(pak::kNameFieldLimit) +
                             " bytes");
    }
    if (!unterminated.empty()) {
        unterminated.finish((package.string() + ": ").c_str());
        return 1;
    }
    std::printf("%s: ok, %zu entries, %llu bytes\n", package.c_str(),
                result.directory.entries.size(), static_cast<unsigned long long>(loaded->size));
    return 0;
}

}  // namespace mirvo::pak_tool
