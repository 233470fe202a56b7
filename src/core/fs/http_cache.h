// The download cache under "user://cache": one file a URL, named after the URL,
// written under a temporary name and renamed once complete, so that a failed or
// interrupted download never leaves a file the next open would serve.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "mirvo/http.h"

namespace mirvo::fs {

inline constexpr const char* kCacheFolder = "user://cache";

// Whether a name is a URL the HTTP opener and the bitmap download serve.
inline bool names_url(std::string_view name) {
    return name.substr(0, 7) == "http://" || name.substr(0, 8) == "https://";
}

// "user://cache/" followed by the URL: "http://" or "https://" turned into
// "http__" or "https__", then '/' turned into '_', letters, digits and "-.~" kept
// and every other byte (the '_' and '%' of the URL too) written as %XX, so that two
// URLs never share a name: http://host/dir/x.png is "http__host_dir_x.png".
std::string cache_file_name(std::string_view url);

// Creates the cache folder and, once a run, removes the temporary files of
// downloads that were interrupted.
void prepare_cache_folder();

// The core's own downloads stop at this size, and after this long without a byte.
inline constexpr size_t kDownloadLimit = 256u << 20;
inline constexpr uint32_t kDownloadIdleLimitMs = 30000;

// Whether the cache file exists and is not empty.
bool cache_holds(const std::string& cache_name);

enum class CacheWrite { Saved, CannotCreate, WriteFailed };
// Writes the response's data as the cache file: a temporary file next to it first,
// renamed over the cache name once every byte is written.
CacheWrite save_in_cache(const std::string& cache_name, const HttpBuffer& response);

// Downloads a URL into its cache file (GET, ended by the quit request, by a close
// request waiting when it runs on the main thread, at kDownloadLimit bytes and
// after kDownloadIdleLimitMs without data). Nothing is saved unless the server
// answered 200 and sent at least the length it announced. The messages are those
// of the opener or of the bitmap loader.
enum class DownloadFor { Opener, Bitmap };
bool download_into_cache(const char* url, const std::string& cache_name, DownloadFor purpose);

// The longest cache name a file can be opened under.
inline constexpr size_t kCacheNameLimit = 259;

// For the bitmap loader: the cache name of a bitmap named by a URL, downloaded
// into the cache first when the cache lacks it. None when the name is refused or
// the download fails; the loader then marks the bitmap finished without pixels.
// Otherwise the loader reads the named file through the image loaders.
std::optional<std::string> fetch_bitmap_into_cache(const char* url);

}  // namespace mirvo::fs
