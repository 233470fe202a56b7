// The HTTP/1.0 client: HttpRequest over the host's TCP connections (TLS for
// "https://"), with redirects, the cancel word and the program's quit request, and
// the response record's calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "mirvo/http.h"

namespace mirvo::fs {

// Interface slots 47 to 49.
int32_t HttpRequest(int32_t kind, const char* url, const char* content_type, const void* body,
                    int32_t body_length, HttpBuffer* buffer, const int32_t* cancel);
void InitHttpBuffer(HttpBuffer* buffer, int32_t size);
void FreeHttpBuffer(HttpBuffer* buffer);

namespace http {

// Redirects followed in a row before a request gives up with MV_HTTP_FAILED.
inline constexpr int kRedirectLimit = 10;
// The longest a request waits on the network before it looks at its cancel word and
// the quit request again.
inline constexpr uint32_t kWaitSliceMs = 20;

// What a request of the core's own may add to HttpRequest's stops.
struct RequestOptions {
    // A body longer than this fails the request (MV_HTTP_FAILED, the header kept).
    size_t body_limit = INT32_MAX;
    // With no byte for this long the request fails; 0 waits for as long as the
    // server keeps the connection open.
    uint32_t idle_limit_ms = 0;
    // Asked with the cancel word; true ends the request with MV_HTTP_CANCELLED.
    std::function<bool()> stop;
};

// HttpRequest with the core's own limits.
int32_t request(int32_t kind, const char* url, const char* content_type, const void* body,
                int32_t body_length, HttpBuffer* buffer, const int32_t* cancel,
                const RequestOptions& options);

}  // namespace http

}  // namespace mirvo::fs
