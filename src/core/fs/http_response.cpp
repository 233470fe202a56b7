// URL splitting, the response reader and the header's facts.
#include "fs/http_response.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace mirvo::fs::http {

namespace {

constexpr std::string_view kScheme = "http://";

bool has_control_character(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// The digits at the start of `text` as a port; invalid when there are none or the
// number is 0 or above 65535.
void read_port(std::string_view text, Url& url) {
    uint32_t port = 0;
    size_t digits = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        port = port * 10 + static_cast<uint32_t>(c - '0');
        if (port > 65535) break;
        ++digits;
    }
    url.port_valid = digits > 0 && port >= 1 && port <= 65535;
    url.port = url.port_valid ? static_cast<uint16_t>(port) : 0;
}

}  // namespace

std::optional<Url> split_url(std::string_view text) {
    if (text.substr(0, kScheme.size()) != kScheme || has_control_character(text))
        return std::nullopt;
    Url url;
    std::string_view rest = text.substr(kScheme.size());
    const size_t slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    if (slash != std::string_view::npos) {
        std::string_view path = rest.substr(slash);
        while (!path.empty() && path.front() == '/') path.remove_prefix(1);
        url.path = std::string(path);
    }
    if (!authority.empty() && authority.front() == '[') {
        // An IPv6 address: the colons inside the brackets are the address's own.
        const size_t close = authority.find(']');
        if (close != std::string_view::npos) {
            url.host = std::string(authority.substr(1, close - 1));
            url.host_header = std::string(authority.substr(0, close + 1));
            const std::string_view after = authority.substr(close + 1);
            if (!after.empty() && after.front() == ':') read_port(after.substr(1), url);
            return url;
        }
    }
    const size_t colon = authority.find(':');
    url.host = std::string(authority.substr(0, colon));
    url.host_header = url.host;
    if (colon != std::string_view::npos) read_port(authority.substr(colon + 1), url);
    return url;
}

ResponseReader::ResponseReader(size_t body_limit) : body_limit_(std::min(body_limit, kBodyLimit)) {}

ResponseReader::~ResponseReader() {
    std::free(body_);
}

void ResponseReader::feed(const uint8_t* data, size_t length) {
    size_t used = 0;
    while (state_ == State::Header && used < length) {
        const char c = static_cast<char>(data[used++]);
        header_ += c;
        if (c == '\n') {
            if (line_length_ == 0) {
                state_ = State::Body;
                break;
            }
            line_length_ = 0;
        } else if (c != '\r') {
            ++line_length_;
        }
        if (state_ == State::Header && header_.size() >= kHeaderLimit)
            state_ = State::HeaderTooLarge;
    }
    if (state_ == State::Body && used < length) append_body(data + used, length - used);
}

void ResponseReader::append_body(const uint8_t* data, size_t length) {
    size_t take = std::min(length, body_limit_ - body_size_);
    if (body_size_ + take + 1 > body_capacity_) {
        size_t capacity = std::max<size_t>(body_capacity_, 1024);
        while (capacity < body_size_ + take + 1) capacity *= 2;
        void* grown = std::realloc(body_, capacity);
        if (grown == nullptr) {
            state_ = State::BodyFull;
            return;
        }
        body_ = static_cast<uint8_t*>(grown);
        body_capacity_ = capacity;
    }
    std::memcpy(body_ + body_size_, data, take);
    body_size_ += take;
    body_[body_size_] = 0;
    if (take < length) state_ = State::BodyFull;
}

uint8_t* ResponseReader::release_body() {
    uint8_t* body = body_;
    body_ = nullptr;
    body_size_ = 0;
    body_capacity_ = 0;
    return body;
}

HeaderFacts read_header(std::string_view header) {
    HeaderFacts facts;
    facts.ok = header.find(" 200 ") != std::string_view::npos;

    constexpr std::string_view kLength = "Content-Length:";
    if (const size_t at = header.find(kLength); at != std::string_view::npos) {
        std::string_view number = header.substr(at + kLength.size());
        while (!number.empty() && (number.front() == ' ' || number.front() == '\t'))
            number.remove_prefix(1);
        bool negative = false;
        if (!number.empty() && (number.front() == '-' || number.front() == '+')) {
            negative = number.front() == '-';
            number.remove_prefix(1);
        }
        int64_t value = 0;
        size_t digits = 0;
        for (char c : number) {
            if (c < '0' || c > '9') break;
            value = std::min<int64_t>(value * 10 + (c - '0'), INT32_MAX);
            ++digits;
        }
        if (digits > 0 && !negative) facts.announced_length = static_cast<int32_t>(value);
    }

    constexpr std::string_view kRedirects[] = {"301 Moved Permanently", "302 Found",
                                               "303 See Other", "307 Temporary Redirect"};
    constexpr std::string_view kLocation = "Location: ";
    const size_t location = header.find(kLocation);
    const bool redirect_status =
        std::any_of(std::begin(kRedirects), std::end(kRedirects),
                    [&](std::string_view status) { return header.find(status) != header.npos; });
    if (redirect_status && location != std::string_view::npos) {
        facts.redirect = true;
        std::string_view value = header.substr(location + kLocation.size());
        value = value.substr(0, value.find('\n'));
        if (!value.empty() && value.back() == '\r') value.remove_suffix(1);
        facts.location = std::string(value);
    }
    return facts;
}

}  // namespace mirvo::fs::http
