// The download cache: cache file names, the check for a cached file, writing a
// download through a temporary file, and the download of URL-named bitmaps.
#include "fs/http_cache.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "fs/http_client.h"
#include "fs/open_files.h"
#include "fs/roots.h"
#include "host/host.h"
#include "mirvo/levels.h"
#include "runtime/core_state.h"
#include "runtime/log.h"

namespace mirvo::fs {

namespace {

bool kept_in_cache_name(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '~';
}

// The core's own downloads have no cancel word of their own; the quit request, a
// close request waiting on the main thread, the size cap and the idle limit end them.
const int32_t kNeverCancelled = 0;

// A temporary file this old belongs to a download that was interrupted: the data
// is written in one piece once the download is complete, which takes far less.
constexpr auto kStalePartAge = std::chrono::minutes(10);

// Removes the temporary files interrupted downloads left in the cache, once a run.
void remove_stale_parts() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::error_code error;
        const std::filesystem::path folder = host_path(kCacheFolder);
        const auto now = std::filesystem::file_time_type::clock::now();
        for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            const std::filesystem::path& path = it->path();
            if (path.extension() != ".part" || !it->is_regular_file(error)) continue;
            const auto written = std::filesystem::last_write_time(path, error);
            if (!error && now - written > kStalePartAge) std::filesystem::remove(path, error);
            error.clear();
        }
    });
}

// A close request ends a download on the main thread, where it would otherwise
// hold the frame loop; other threads only see the quit request.
bool close_waiting_on_main_thread() {
    if (host::Host::current_thread_id() != runtime::core().main_thread_id) return false;
    return host::current().close_waiting();
}

}  // namespace

std::string cache_file_name(std::string_view url) {
    std::string name = std::string(kCacheFolder) + "/";
    for (std::string_view scheme : {"http://", "https://"}) {
        if (url.substr(0, scheme.size()) == scheme) {
            name += scheme.substr(0, scheme.size() - 3);
            name += "__";
            url.remove_prefix(scheme.size());
            break;
        }
    }
    for (char c : url) {
        if (c == '/') {
            name += '_';
        } else if (kept_in_cache_name(c)) {
            name += c;
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            name += escaped;
        }
    }
    return name;
}

void prepare_cache_folder() {
    CreateDir(kCacheFolder);
    remove_stale_parts();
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
    http::RequestOptions options;
    options.body_limit = kDownloadLimit;
    options.idle_limit_ms = kDownloadIdleLimitMs;
    options.stop = close_waiting_on_main_thread;
    const int32_t result = http::request(MV_HTTP_REQUEST_GET, url, "application/octet-stream", "",
                                         0, &response, &kNeverCancelled, options);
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
    prepare_cache_folder();
    const std::string cache_name = cache_file_name(url);
    if (cache_name.size() > kCacheNameLimit) return std::nullopt;
    if (cache_holds(cache_name)) return cache_name;
    if (!download_into_cache(url, cache_name, DownloadFor::Bitmap)) return std::nullopt;
    return cache_name;
}

}  // namespace mirvo::fs
