// The HTTP/1.0 client: HttpRequest over the host's TCP connections, with redirects,
// the cancel word and the program's quit request, and the response record's calls.
#pragma once

#include <cstdint>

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

}  // namespace http

}  // namespace mirvo::fs
