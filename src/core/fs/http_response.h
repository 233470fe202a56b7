// The pieces of an HTTP exchange that need no network: splitting a URL, collecting
// a response's header and body as the bytes arrive, and reading what the header
// says (status, announced length, redirect). The socket path and the fuzz target
// feed the same reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mirvo::fs::http {

// A header that has not ended within this many bytes ends the request.
inline constexpr size_t kHeaderLimit = 64 * 1024;
// The most body bytes a response record can count.
inline constexpr size_t kBodyLimit = INT32_MAX;

// A URL taken apart: "http://" host [":" port] ["/" path].
struct Url {
    std::string host;         // the name to resolve (an IPv6 address without brackets)
    std::string host_header;  // the "Host:" text: the host as written, without port
    uint16_t port = 80;
    bool port_valid = true;  // false for a port outside 1 to 65535
    std::string path;        // after the first '/', leading slashes dropped
};

// None when the URL does not begin with "http://" or holds a control character
// (which would end the request line early and let the URL add lines of its own).
std::optional<Url> split_url(std::string_view url);

// Collects a response: every header byte up to and including the blank line, then
// the body. The body lives in memory from malloc, zero-terminated, so that it can
// be handed to a response record as it stands.
class ResponseReader {
  public:
    enum class State {
        Header,          // the blank line has not come yet
        HeaderTooLarge,  // kHeaderLimit bytes came without a blank line; nothing more is taken
        Body,            // the header ended; body bytes are appended
        BodyFull,        // the body reached its limit (or memory ran out); the rest is dropped
    };

    explicit ResponseReader(size_t body_limit = kBodyLimit);
    ~ResponseReader();
    ResponseReader(const ResponseReader&) = delete;
    ResponseReader& operator=(const ResponseReader&) = delete;

    // Takes received bytes in order.
    void feed(const uint8_t* data, size_t length);

    State state() const { return state_; }
    // The header bytes as received (the blank line included once it came).
    const std::string& header() const { return header_; }
    size_t body_size() const { return body_size_; }
    const uint8_t* body() const { return body_; }
    // Hands over the body (zero-terminated, to be freed with free); null when empty.
    uint8_t* release_body();

  private:
    void append_body(const uint8_t* data, size_t length);

    size_t body_limit_;
    State state_ = State::Header;
    std::string header_;
    size_t line_length_ = 0;  // characters of the current header line, carriage returns not counted
    uint8_t* body_ = nullptr;
    size_t body_size_ = 0;
    size_t body_capacity_ = 0;
};

// What a response header says.
struct HeaderFacts {
    bool ok = false;  // " 200 " occurs in it
    // The number after "Content-Length:". A negative or missing number announces
    // nothing; one beyond the 32-bit range announces the largest 32-bit length.
    std::optional<int32_t> announced_length;
    // One of the redirect status texts and "Location: " occur; location is the
    // text after "Location: " up to the end of its line.
    bool redirect = false;
    std::string location;
};

HeaderFacts read_header(std::string_view header);

}  // namespace mirvo::fs::http
