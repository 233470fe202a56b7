// The package table and PakEntryFile, the inner file over one entry. The table has
// a lock because programs open files from their own threads; nothing is logged while
// it is held, since the log itself opens its file through this opener.
#include "fs/pak_opener.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

#include "fs/open_files.h"
#include "fs/pak_index.h"
#include "mirvo/levels.h"
#include "runtime/log.h"

namespace mirvo::fs {

namespace {

constexpr size_t kPackagePathLimit = 512;

struct PakFile {
    std::string path;
    int32_t file_size = 0;
    pak::Directory directory;
    std::optional<PakIndex> index;  // over `directory`
    FileHandle* handle = nullptr;   // open while the package is loaded
};

struct TableEntry {
    std::string path;
    std::unique_ptr<PakFile> package;  // null: loading failed, never tried again
};

std::mutex g_mutex;
std::vector<TableEntry> g_table;
bool g_released = false;  // after shutdown's release the opener serves nothing

// Reads a package through its file handle.
class HandleSource : public pak::Source {
  public:
    explicit HandleSource(FileHandle* file) : file_(file) {}
    bool seek(uint32_t position) override {
        return position <= INT32_MAX &&
               SeekFile(file_, static_cast<int32_t>(position), MV_SEEK_SET);
    }
    size_t read(void* buffer, size_t length) override {
        const int32_t got =
            ReadFile(buffer, static_cast<int32_t>(std::min<size_t>(length, INT32_MAX)), file_);
        return got > 0 ? static_cast<size_t>(got) : 0;
    }

  private:
    FileHandle* file_;
};

std::unique_ptr<PakFile> load_package(const std::string& path) {
    // The package's own name has no '/' after its first folder, so this opener
    // declines it and the rest of the chain serves it.
    FileHandle* file = open_internal_file(path.c_str(), "rb");
    if (file == nullptr) return nullptr;
    HandleSource source(file);
    pak::ReadResult result = pak::read_directory(source, static_cast<uint64_t>(file->size));
    if (result.problem != pak::Problem::None) {
        close_internal_file(file);
        // Remembered as missing until the next start, so this is said once a run.
        runtime::Log(MV_LEVEL_ERROR,
                     "Package '%s' is damaged (%s) and is not used: its files are read from the "
                     "loose files, if any. Check it with 'mirvo-pak verify' and build it again.",
                     path.c_str(), pak::describe(result.problem));
        return nullptr;
    }
    auto package = std::make_unique<PakFile>();
    package->path = path;
    package->file_size = file->size;
    package->directory = std::move(result.directory);
    try {
        package->index.emplace(package->directory);
    } catch (const std::bad_alloc&) {
        close_internal_file(file);  // no memory for the index: the package is not used
        return nullptr;
    }
    package->handle = file;
    return package;
}

struct PakEntryFile : InnerFile {
    std::string name;  // the entry name as asked for
    int32_t offset = 0;
    int32_t size = 0;
    FileHandle* package = nullptr;  // a handle of its own on the package file
};

PakEntryFile* self(InnerFile* file) {
    return static_cast<PakEntryFile*>(file);
}

// Position inside the entry, measured from its start.
int64_t entry_position(PakEntryFile* entry) {
    const int32_t position = TellFile(entry->package);
    return position < 0 ? -1 : int64_t{position} - entry->offset;
}

bool8 entry_seek(InnerFile* file, int32_t offset, int32_t origin) {
    PakEntryFile* entry = self(file);
    int64_t target;
    switch (origin) {
        case MV_SEEK_SET:
            target = offset;
            break;
        case MV_SEEK_CUR:
            target = entry_position(entry) + offset;
            break;
        case MV_SEEK_END:
            target = int64_t{entry->size} + offset;
            break;
        default:
            return 0;
    }
    // Never before the entry's start: that would hand out another entry's bytes.
    if (target < 0 || target + entry->offset > INT32_MAX) return 0;
    return SeekFile(entry->package, static_cast<int32_t>(target + entry->offset), MV_SEEK_SET);
}

int32_t entry_tell(InnerFile* file) {
    const int64_t position = entry_position(self(file));
    return position < 0 ? -1 : static_cast<int32_t>(position);
}

int32_t entry_size(InnerFile* file) {
    return self(file)->size;
}
const char* entry_name(InnerFile* file) {
    return self(file)->name.c_str();
}
void entry_flush(InnerFile*) {}

// Reads stop at the entry's end: the bytes after it belong to other entries.
int32_t entry_read(InnerFile* file, void* buffer, int32_t length) {
    PakEntryFile* entry = self(file);
    const int64_t position = entry_position(entry);
    if (length <= 0 || position < 0 || position >= entry->size) return 0;
    const int64_t left = entry->size - position;
    return ReadFile(buffer, static_cast<int32_t>(std::min<int64_t>(length, left)), entry->package);
}

int32_t entry_write(InnerFile*, const void*, int32_t) {
    return 0;
}

void entry_destroy(InnerFile* file, bool8 delete_object) {
    PakEntryFile* entry = self(file);
    close_internal_file(entry->package);
    entry->package = nullptr;
    if (delete_object) delete entry;
}

void entry_close(InnerFile* file) {
    entry_destroy(file, 1);
}

constexpr InnerFileOps kEntryOps = {entry_destroy, entry_seek, entry_tell,  entry_size, entry_name,
                                    entry_flush,   entry_read, entry_write, entry_close};

// Makes sure a package path is in the table, reading the package without the table's
// lock: its directory may be large, and other threads' opens must not wait for it (or
// for its memory). False once the packages were released.
bool ensure_listed(const std::string& package_path, bool& loaded_now) {
    auto listed = [&] {
        return std::find_if(g_table.begin(), g_table.end(),
                            [&](const TableEntry& e) { return e.path == package_path; }) != g_table.end();
    };
    {
        std::lock_guard lock(g_mutex);
        if (g_released) return false;
        if (listed()) return true;
    }
    std::unique_ptr<PakFile> loaded = load_package(package_path);
    std::unique_ptr<PakFile> unused;  // closed outside the lock
    bool released = false;
    {
        std::lock_guard lock(g_mutex);
        released = g_released;
        if (released || listed()) {
            unused = std::move(loaded);  // released meanwhile, or another thread was first
        } else {
            loaded_now = loaded != nullptr;
            g_table.push_back({package_path, std::move(loaded)});
        }
    }
    if (unused != nullptr) close_internal_file(unused->handle);
    return !released;
}

// The loaded package of a listed path, or null when it is missing. Called with the
// table's lock held.
const PakFile* listed_package(const std::string& package_path) {
    auto it = std::find_if(g_table.begin(), g_table.end(),
                           [&](const TableEntry& e) { return e.path == package_path; });
    return it != g_table.end() ? it->package.get() : nullptr;
}

InnerFile* package_open(FileOpener*, const char* name, const char* mode) {
    if (name == nullptr || mode == nullptr || std::strcmp(mode, "rb") != 0) return nullptr;
    const std::string_view text(name);
    if (text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0) return nullptr;
    const size_t marker = text.find("://");
    if (marker == std::string_view::npos) return nullptr;
    const size_t folder_start = marker + 3;
    const size_t slash = text.find('/', folder_start);
    if (slash == std::string_view::npos) return nullptr;
    if (slash - folder_start + 4 >= kPackagePathLimit) return nullptr;
    const std::string package_path = std::string(text.substr(0, slash)) + ".pak";
    const std::string_view wanted = text.substr(slash + 1);

    pak::Entry entry;
    bool found = false;
    bool loaded_now = false;
    if (!ensure_listed(package_path, loaded_now)) return nullptr;
    {
        std::lock_guard lock(g_mutex);
        if (g_released) return nullptr;
        if (const PakFile* package = listed_package(package_path)) {
            const pak::Entry* hit = package->index->find(wanted);
            found = hit != nullptr;
            if (found) entry = *hit;
        }
    }
    if (loaded_now) runtime::Print("Opening new pak '%s'.\n", package_path.c_str());
    if (!found) return nullptr;

    FileHandle* handle = open_internal_file(package_path.c_str(), "rb");
    if (handle == nullptr) return nullptr;
    PakEntryFile* file = new PakEntryFile;
    file->ops = &kEntryOps;
    file->name = std::string(wanted);
    file->offset = static_cast<int32_t>(entry.offset);
    file->size = static_cast<int32_t>(entry.size);
    file->package = handle;
    if (!entry_seek(file, 0, MV_SEEK_SET)) {
        entry_close(file);
        return nullptr;
    }
    return file;
}

void release_packages(FileOpener*) {
    std::lock_guard lock(g_mutex);
    for (TableEntry& entry : g_table)
        if (entry.package != nullptr) close_internal_file(entry.package->handle);
    g_table.clear();
    g_released = true;
}

void package_opener_destroy(FileOpener*, bool8) {}
bool8 answer_true(FileOpener*) {
    return 1;
}

constexpr FileOpenerOps kPackageOpenerOps = {package_opener_destroy, package_open, answer_true,
                                             release_packages, answer_true};

FileOpener g_package_opener = {&kPackageOpenerOps};

}  // namespace

FileOpener* start_package_opener() {
    std::lock_guard lock(g_mutex);
    for (TableEntry& entry : g_table)
        if (entry.package != nullptr) close_internal_file(entry.package->handle);
    g_table.clear();
    g_released = false;
    return &g_package_opener;
}

void visit_packages(
    const std::function<void(const std::string& path, const pak::Directory&)>& visit) {
    std::lock_guard lock(g_mutex);
    for (const TableEntry& entry : g_table)
        if (entry.package != nullptr) visit(entry.path, entry.package->directory);
}

std::vector<std::string> package_entry_names(const std::string& package_path) {
    std::vector<std::string> names;
    bool loaded_now = false;
    if (!ensure_listed(package_path, loaded_now)) return names;
    {
        std::lock_guard lock(g_mutex);
        if (g_released) return names;
        if (const PakFile* package = listed_package(package_path))
            for (const pak::Entry& entry : package->directory.entries) names.push_back(entry.name);
    }
    if (loaded_now) runtime::Print("Opening new pak '%s'.\n", package_path.c_str());
    return names;
}

}  // namespace mirvo::fs
