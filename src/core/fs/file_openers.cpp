// The opener chain. It is filled before any other thread exists and not changed
// while the core runs, so readers take no lock.
#include "fs/file_openers.h"

#include "fs/disk_opener.h"
#include "fs/http_opener.h"
#include "fs/open_files.h"
#include "fs/pak_opener.h"
#include "fs/search_paths.h"

namespace mirvo::fs {

namespace {
std::vector<FileOpener*> g_chain;
}  // namespace

void register_file_openers() {
    g_chain.clear();
    reset_open_file_count();
    clear_search_paths();
    g_chain.push_back(start_package_opener());
    g_chain.push_back(disk_opener());
    // Last and not searchable: "http://" names the openers before it declined.
    g_chain.push_back(http_opener());
}

void close_file_openers() {
    for (FileOpener* opener : g_chain) opener->ops->release(opener);
}

const std::vector<FileOpener*>& file_openers() {
    return g_chain;
}

}  // namespace mirvo::fs
