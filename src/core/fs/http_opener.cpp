// The HTTP opener. It serves only reads, and only once the core has finished
// starting: before that no program asked for anything over the network.
#include "fs/http_opener.h"

#include <cstring>
#include <string>

#include "fs/disk_opener.h"
#include "fs/http_cache.h"
#include "fs/roots.h"
#include "runtime/core_state.h"
#include "runtime/log.h"

namespace mirvo::fs {

namespace {

InnerFile* open_cached(const std::string& cache_name, const char* mode) {
    FileOpener* disk = disk_opener();
    return disk->ops->open(disk, cache_name.c_str(), mode);
}

InnerFile* http_open(FileOpener*, const char* name, const char* mode) {
    // Only a read in mode "rb" is served; a null name or mode, or any other mode, declines the
    // name by returning null.
    if (name == nullptr || mode == nullptr || std::strcmp(mode, "rb") != 0) return nullptr;
    // Before the core's start is done, or for a name names_url rejects, the open is declined
    // without touching the cache or the network.
    if (!runtime::core().init_done || !names_url(name)) return nullptr;

    runtime::Print("HTTP trying open '%s'..", name);
    prepare_cache_folder();
    const std::string cache_name = cache_file_name(name);
    // A cache name longer than kCacheNameLimit declines the open and no download is tried.
    if (cache_name.size() > kCacheNameLimit) return nullptr;
    // On a cache hit the network is skipped and the disk opener opens the cache file in the same
    // mode.
    if (cache_holds(cache_name)) return open_cached(cache_name, mode);

    runtime::Print("Doesn't exist in cache, starting download..");
    // A failed download declines the open; a successful one leaves the file in the cache, so the
    // same open as a hit follows.
    if (!download_into_cache(name, cache_name, DownloadFor::Opener)) return nullptr;
    return open_cached(cache_name, mode);
}

void http_opener_destroy(FileOpener*, bool8) {}
bool8 answer_true(FileOpener*) {
    return 1;
}
void http_release(FileOpener*) {}
// Reports the opener as not searchable, so offer in open_files.cpp skips it when trying
// search-path candidates.
bool8 not_searchable(FileOpener*) {
    return 0;
}

constexpr FileOpenerOps kHttpOpenerOps = {http_opener_destroy, http_open, answer_true, http_release,
                                          not_searchable};

FileOpener g_http_opener = {&kHttpOpenerOps};

}  // namespace

FileOpener* http_opener() {
    return &g_http_opener;
}

}  // namespace mirvo::fs
