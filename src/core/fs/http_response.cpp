// URL splitting, the response reader and the header's facts.
#include "fs/http_response.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace mirvo::fs::http {

namespace {

constexpr std::string_view kPlain = "http://";
constexpr std::string_view kSecure = "https://";

char lower(char c) {
    // ASCII letters only; every other byte is returned unchanged.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// Spaces and tabs are stripped from both ends, and a carriage return from the end only, so "\t
// text \r" gives "text".
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// The status number of a status line "HTTP/1.x NNN ...", 0 when the line is not one.
int status_of(std::string_view line) {
    // The line must be at least "HTTP/1.x NNN" long, with a digit after "HTTP/1." and a space
    // before the three status digits.
    if (line.size() < 12 || line.substr(0, 7) != "HTTP/1." || line[7] < '0' || line[7] > '9' ||
        line[8] != ' ')
        return 0;
    int status = 0;
    for (size_t i = 9; i < 12; ++i) {
        if (line[i] < '0' || line[i] > '9') return 0;
        status = status * 10 + (line[i] - '0');
    }
    // A fourth digit makes the line fail, so "HTTP/1.1 2000" gives 0 while "HTTP/1.1 200 OK" and a
    // bare "HTTP/1.1 200" give 200.
    if (line.size() > 12 && line[12] != ' ' && line[12] != '\r') return 0;
    return status;
}

std::string_view first_line(std::string_view header) {
    return header.substr(0, header.find('\n'));
}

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
        // Digits stop being read once the value passes 65535, so "99999" ends with port_valid
        // false.
        if (port > 65535) break;
        ++digits;
    }
    // Both "0" and a missing number, as in "host:", make port_valid false and port 0.
    url.port_valid = digits > 0 && port >= 1 && port <= 65535;
    url.port = url.port_valid ? static_cast<uint16_t>(port) : 0;
}

}  // namespace

std::optional<Url> split_url(std::string_view text) {
    // The whole text is checked first, so a control character anywhere rejects the URL.
    if (has_control_character(text)) return std::nullopt;
    Url url;
    std::string_view rest;
    if (text.substr(0, kPlain.size()) == kPlain) {
        rest = text.substr(kPlain.size());
    } else if (text.substr(0, kSecure.size()) == kSecure) {
        rest = text.substr(kSecure.size());
        url.secure = true;
        // Only the default changes here; an explicit port below still replaces 443.
        url.port = 443;
    } else {
        return std::nullopt;
    }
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
            // line_length_ counts no carriage returns, so zero at a newline means an empty line,
            // "\r\n" or "\n", which ends a header.
            if (line_length_ == 0) {
                const int status = status_of(first_line(header_));
                // A final answer, or a first line with no valid status (0), ends the header; the
                // break leaves used just past the newline, so the remaining bytes go to the body.
                if (status < 100 || status > 199) {
                    state_ = State::Body;
                    break;
                }
                // An interim answer ("100 Continue"): the real one follows it.
                interim_bytes_ += header_.size();
                // The interim header is thrown away, but its bytes still count toward kHeaderLimit
                // through interim_bytes_.
                header_.clear();
                continue;
            }
            line_length_ = 0;
        } else if (c != '\r') {
            ++line_length_;
        }
        // Once HeaderTooLarge is set, the loop stops and no later feed takes bytes, because feed
        // accepts bytes only in Header or Body.
        if (state_ == State::Header && interim_bytes_ + header_.size() >= kHeaderLimit)
            state_ = State::HeaderTooLarge;
    }
    if (state_ == State::Body && used < length) append_body(data + used, length - used);
}

void ResponseReader::append_body(const uint8_t* data, size_t length) {
    // take is cut to the room left under body_limit_; the dropped rest sets BodyFull below.
    size_t take = std::min(length, body_limit_ - body_size_);
    // The +1 keeps room for the zero terminator; capacity starts at 1024 and doubles, so 1000
    // bytes held plus 100 taken need 1101 and grow to 2048.
    if (body_size_ + take + 1 > body_capacity_) {
        size_t capacity = std::max<size_t>(body_capacity_, 1024);
        while (capacity < body_size_ + take + 1) capacity *= 2;
        void* grown = std::realloc(body_, capacity);
        // On failure the old block stays in body_ with its bytes and terminator, and the new bytes
        // are dropped.
        if (grown == nullptr) {
            out_of_memory_ = true;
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
    // The caller now owns the block and frees it with free; afterwards the reader reports an empty
    // body and its destructor frees nothing.
    uint8_t* body = body_;
    body_ = nullptr;
    body_size_ = 0;
    body_capacity_ = 0;
    return body;
}

HeaderFacts read_header(std::string_view header) {
    HeaderFacts facts;
    const std::string_view status_line = first_line(header);
    facts.status = status_of(status_line);
    facts.ok = facts.status == 200;

    std::optional<std::string_view> location;
    // Scanning starts after the status line's newline; lines without a colon, such as the blank
    // line, are skipped.
    size_t start = status_line.size() + 1;
    while (start < header.size()) {
        size_t end = header.find('\n', start);
        if (end == std::string_view::npos) end = header.size();
        const std::string_view line = header.substr(start, end - start);
        start = end + 1;
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        // The name is not trimmed, so "Content-Length :" with a space before the colon matches
        // nothing.
        const std::string_view name = line.substr(0, colon);
        const std::string_view value = trimmed(line.substr(colon + 1));
        // Only a line that yields a number sets announced_length; after a negative or digitless
        // value, a later Content-Length line can still set it.
        if (same_ignoring_case(name, "Content-Length") && !facts.announced_length) {
            std::string_view number = value;
            bool negative = false;
            if (!number.empty() && (number.front() == '-' || number.front() == '+')) {
                negative = number.front() == '-';
                number.remove_prefix(1);
            }
            int64_t count = 0;
            size_t digits = 0;
            for (char c : number) {
                if (c < '0' || c > '9') break;
                // Capping at every digit keeps the value in range, so "99999999999" announces
                // 2147483647; digits end at the first non-digit, so "12abc" announces 12.
                count = std::min<int64_t>(count * 10 + (c - '0'), INT32_MAX);
                ++digits;
            }
            if (digits > 0 && !negative) facts.announced_length = static_cast<int32_t>(count);
        } else if (same_ignoring_case(name, "Transfer-Encoding")) {
            // "chunked" is searched anywhere in the value, in any case, so "gzip, Chunked" counts.
            for (size_t i = 0; i + 7 <= value.size(); ++i)
                if (same_ignoring_case(value.substr(i, 7), "chunked")) facts.chunked = true;
        } else if (same_ignoring_case(name, "Location") && !location) {
            location = value;
        }
    }

    constexpr std::string_view kRedirects[] = {"301 Moved Permanently", "302 Found",
                                               "303 See Other", "307 Temporary Redirect"};
    // The status texts are searched for in the status line as written, so "HTTP/1.1 302 Found" is
    // a redirect but "HTTP/1.1 302 Moved" is not, and 308 never is.
    const bool redirect_status = std::any_of(
        std::begin(kRedirects), std::end(kRedirects),
        [&](std::string_view status) { return status_line.find(status) != status_line.npos; });
    if (redirect_status && location) {
        facts.redirect = true;
        facts.location = std::string(*location);
        // Bytes up to 0x20 include the space, so a Location that still holds one inside after
        // trimming is unusable.
        facts.location_usable =
            !facts.location.empty() &&
            std::none_of(facts.location.begin(), facts.location.end(),
                         [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; });
    }
    return facts;
}

}  // namespace mirvo::fs::http
