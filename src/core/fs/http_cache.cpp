// The download cache: cache file names, the check for a cached file, writing a
// download through a temporary file, and the download of URL-named bitmaps.
#include "fs/http_cache.h"

#include <filesystem>
#include <system_error>

#include "fs/http_client.h"
#include "fs/open_files.h"
#include "fs/roots.h"
#include "host/host.h"
#include "mirvo/levels.h"
#include "runtime/log.h"

namespace mirvo::fs {

namespace {

bool kept_in_cache_name(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '%' ||
           c == '-' || c == '.' || c == '_' || c == '~';
}

// The core's own downloads are never cancelled; only the quit request ends them.
const int32_t kNeverCancelled = 0;

}  // namespace

std::string cache_file_name(std::string_view url) {
    std::string name = std::string(kCacheFolder) + "/";
    for (char c : url) {
        if (c == '/')
            name += '_';
        else if (kept_in_cache_name(c))
            name += c;
    }
    return name;
}

bool cache_holds(const std::string& cache_name) {
    FileHandle* file = open_file(cache_name.c_str(), "rb");
    if (file == nullptr) return false;
    const bool filled = file->size > 0;
    close_file(file);
    return filled;
}

CacheWrite save_in_cache(const std::string& cache_name, const HttpBuffer& response) {
    // A name of this thread's own, so that two threads fetching one URL do not
    // write into one file.
    const std::string part =
        cache_name + "." + std::to_string(host::Host::current_thread_id()) + ".part";
    FileHandle* file = open_file(part.c_str(), "wb");
    if (file == nullptr) return CacheWrite::CannotCreate;
    const int32_t written = WriteFile(response.data, response.size, file);
    FlushFile(file);
    close_file(file);

    std::error_code error;
    const std::string part_path = host_path(part);
    if (written == response.size) {
        std::filesystem::rename(part_path, host_path(cache_name), error);
        if (!error) return CacheWrite::Saved;
    }
    std::filesystem::remove(part_path, error);
    runtime::Log(MV_LEVEL_WARNING, "Writing the cache file '%s' failed; nothing saved.\n",
                 cache_name.c_str());
    return CacheWrite::WriteFailed;
}

bool download_into_cache(const char* url, const std::string& cache_name, DownloadFor purpose) {
    const bool bitmap = purpose == DownloadFor::Bitmap;
    HttpBuffer response{};
    const int32_t result = HttpRequest(MV_HTTP_REQUEST_GET, url, "application/octet-stream", "", 0,
                                       &response, &kNeverCancelled);
    // Only a complete answer of the file itself is kept: an error page stored in
    // its place would be served from the cache on every later start.
    if (result != MV_HTTP_OK) {
        runtime::Print("Failed to open '%s': return code %d", url, result);
        FreeHttpBuffer(&response);
        return false;
    }
    if (response.size < response.total) {
        const int32_t percent = static_cast<int32_t>(int64_t{response.size} * 100 / response.total);
        const double kilobytes = response.total / 1024.0;
        if (bitmap)
            runtime::Log(MV_LEVEL_WARNING,
                         "Download not complete (%d%% of %.1fKB done). Not saving.\n", percent,
                         kilobytes);
        else
            runtime::Log(MV_LEVEL_WARNING,
                         "Download for '%s' not complete (%d%% of %.1fKB done). Not saving.\n", url,
                         percent, kilobytes);
        FreeHttpBuffer(&response);
        return false;
    }
    if (bitmap)
        runtime::Print("Done downloading %d bytes for '%s'\n", response.size, url);
    else
        runtime::Print("Done downloading %d bytes for '%s'. Writing file to local cache.",
                       response.size, url);
    const CacheWrite written = save_in_cache(cache_name, response);
    FreeHttpBuffer(&response);
    if (written == CacheWrite::CannotCreate) {
        if (bitmap)
            runtime::Print("Unable to open '%s'\n", cache_name.c_str());
        else
            runtime::Print("Unable to open saved cachefile '%s'.\n", cache_name.c_str());
    }
    return written == CacheWrite::Saved;
}

std::optional<std::string> fetch_bitmap_into_cache(const char* url) {
    if (url == nullptr) return std::nullopt;
    if (std::string_view(url).find('*') != std::string_view::npos) {
        runtime::Popup(MV_LEVEL_WARNING,
                       "Asterisk character ('*') isn't allowed in http:// url file names such as "
                       "'%s'\n",
                       url);
        return std::nullopt;
    }
    CreateDir(kCacheFolder);
    const std::string cache_name = cache_file_name(url);
    if (cache_name.size() > kCacheNameLimit) return std::nullopt;
    if (cache_holds(cache_name)) return cache_name;
    if (!download_into_cache(url, cache_name, DownloadFor::Bitmap)) return std::nullopt;
    return cache_name;
}

}  // namespace mirvo::fs
