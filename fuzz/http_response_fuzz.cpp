// A server's answer from memory, fed to the response reader in the pieces a socket
// might deliver, then the header read for its status, length and redirect, and a
// redirect's location split as a URL. The first byte chooses the piece size.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fs/http_response.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t piece = 1 + data[0] % 64;
    ++data;
    --size;
    // A small body limit, so that the cut-off path is reached too.
    mirvo::fs::http::ResponseReader reader(size / 2 + 1);
    for (size_t at = 0; at < size; at += piece) {
        const size_t length = size - at < piece ? size - at : piece;
        reader.feed(data + at, length);
    }
    const mirvo::fs::http::HeaderFacts facts = mirvo::fs::http::read_header(reader.header());
    if (facts.announced_length && *facts.announced_length < 0) __builtin_trap();
    if (reader.header().size() > mirvo::fs::http::kHeaderLimit) __builtin_trap();
    if (reader.body_size() > size / 2 + 1) __builtin_trap();
    if (facts.redirect) (void)mirvo::fs::http::split_url(facts.location);
    (void)mirvo::fs::http::split_url(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
