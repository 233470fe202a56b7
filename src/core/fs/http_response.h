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

// A URL taken apart: "http://" or "https://", host [":" port] ["/" path].
struct Url {
    bool secure = false;      // "https://": TLS with the server's certificate checked
    std::string host;         // the name to resolve (an IPv6 address without brackets)
    std::string host_header;  // the "Host:" text: the host as written, without port
    uint16_t port = 80;       // 443 for "https://"
    bool port_valid = true;   // false for a port outside 1 to 65535
    std::string path;         // after the first '/', leading slashes dropped
};

// None when the URL begins with neither "http://" nor "https://" or holds a control character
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

    // Takes received bytes in order. Interim answers ("HTTP/1.1 100 Continue") are
    // dropped whole; the header is the final answer's. All headers together count
    // against kHeaderLimit.
    void feed(const uint8_t* data, size_t length);

    State state() const { return state_; }
    // The header bytes as received (the blank line included once it came).
    const std::string& header() const { return header_; }
    size_t body_size() const { return body_size_; }
    // BodyFull because memory ran out rather than the limit was reached.
    bool out_of_memory() const { return out_of_memory_; }
    const uint8_t* body() const { return body_; }
    // Hands over the body (zero-terminated, to be freed with free); null when empty.
    uint8_t* release_body();

  private:
    void append_body(const uint8_t* data, size_t length);

    size_t body_limit_;
    State state_ = State::Header;
    std::string header_;
    size_t interim_bytes_ = 0;  // header bytes of interim answers dropped so far
    bool out_of_memory_ = false;
    size_t line_length_ = 0;  // characters of the current header line, carriage returns not counted
    uint8_t* body_ = nullptr;
    size_t body_size_ = 0;
    size_t body_capacity_ = 0;
};

// What a response header says. Only the status line gives the status; header
// names are matched at the start of a line, in any case.
struct HeaderFacts {
    int status = 0;   // of the "HTTP/1.x NNN" status line, 0 without one
    bool ok = false;  // the status is 200
    // The number of the first "Content-Length" line. A negative or missing number
    // announces nothing; one beyond the 32-bit range announces the largest 32-bit
    // length.
    std::optional<int32_t> announced_length;
    bool chunked = false;  // a "Transfer-Encoding" naming chunked
    // The status line holds one of the redirect status texts and a "Location" line
    // came; location is its value without surrounding blanks. It is usable unless
    // empty or holding a space or a control character.
    bool redirect = false;
    bool location_usable = false;
    std::string location;
};

HeaderFacts read_header(std::string_view header);

}  // namespace mirvo::fs::http
