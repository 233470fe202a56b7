// The network-free pieces of HTTP: URLs taken apart, a response collected from the
// pieces a socket hands over, and the facts a header states.
#include "fs/http_response.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace mirvo::fs::http {
namespace {

// Each row states what split_url must give for one URL: whether it parses, the host to connect to,
// the host as written for the Host header (IPv6 keeps its brackets), the port and whether it is
// usable, and the path without its leading slashes. The rows show these rules. A missing port
// gives 80 for http and 443 for https. A port of 0, above 65535 or empty still parses but is
// marked unusable. Port digits stop at the first non-digit, so "8080abc" gives 8080. The scheme
// must match in lower case. Tab, CR or LF anywhere refuses the URL.
TEST(HttpUrl, SplitsHostPortAndPath) {
    struct Case {
        const char* url;
        bool valid;
        const char* host;
        const char* host_header;
        uint16_t port;
        bool port_valid;
        const char* path;
    };
    const Case cases[] = {
        {"http://host/dir/x.png", true, "host", "host", 80, true, "dir/x.png"},
        {"http://host", true, "host", "host", 80, true, ""},
        {"http://host:8080//a?b=c", true, "host", "host", 8080, true, "a?b=c"},
        {"http://host:8080abc/x", true, "host", "host", 8080, true, "x"},
        {"http://[::1]:8081/v6", true, "::1", "[::1]", 8081, true, "v6"},
        {"http://[fe80::1]/", true, "fe80::1", "[fe80::1]", 80, true, ""},
        {"http://host:0/", true, "host", "host", 0, false, ""},
        {"http://host:65536/", true, "host", "host", 0, false, ""},
        {"http://host:/", true, "host", "host", 0, false, ""},
        {"http:///x", true, "", "", 80, true, "x"},
        {"https://host/", true, "host", "host", 443, true, ""},
        {"https://host:8443/p", true, "host", "host", 8443, true, "p"},
        {"httpx://host/", false, "", "", 0, false, ""},
        {"HTTP://host/", false, "", "", 0, false, ""},
        {"http://host/a\r\nX: y", false, "", "", 0, false, ""},
        {"http://host/a\tb", false, "", "", 0, false, ""},
    };
    for (const Case& c : cases) {
        const std::optional<Url> url = split_url(c.url);
        ASSERT_EQ(url.has_value(), c.valid) << c.url;
        if (!url) continue;
        EXPECT_EQ(url->host, c.host) << c.url;
        EXPECT_EQ(url->host_header, c.host_header) << c.url;
        EXPECT_EQ(url->port_valid, c.port_valid) << c.url;
        // The port is compared only when the row calls it usable. For refused ports the row's 0 is
        // not a value split_url promises.
        if (c.port_valid) {
            EXPECT_EQ(url->port, c.port) << c.url;
        }
        EXPECT_EQ(url->path, c.path) << c.url;
    }
}

// The string is built from the pointer and body_size rather than read up to a zero byte, so CR, LF
// or zero bytes inside the body stay part of it.
std::string body_of(const ResponseReader& reader) {
    return std::string(reinterpret_cast<const char*>(reader.body()), reader.body_size());
}

// The same 37-byte response is fed in every piece size from 1 to 37, so the header's "\r\n\r\n" is
// sometimes split across two feeds and must still be found. The second blank line sits inside the
// body and shows that only the first one ends the header.
TEST(ResponseReader, SplitsHeaderAndBodyWhateverThePieces) {
    const std::string response = "HTTP/1.0 200 OK\r\nA: b\r\n\r\nbody\r\n\r\nmore";
    for (size_t piece = 1; piece <= response.size(); ++piece) {
        ResponseReader reader;
        // std::min keeps the last feed inside the string. With pieces of 10, the feeds start at 0,
        // 10, 20 and 30, and the last one is 7 bytes.
        for (size_t at = 0; at < response.size(); at += piece)
            reader.feed(reinterpret_cast<const uint8_t*>(response.data()) + at,
                        std::min(piece, response.size() - at));
        EXPECT_EQ(reader.state(), ResponseReader::State::Body) << piece;
        EXPECT_EQ(reader.header(), "HTTP/1.0 200 OK\r\nA: b\r\n\r\n") << piece;
        EXPECT_EQ(body_of(reader), "body\r\n\r\nmore") << piece;
        // The reader keeps a zero byte just past the body, so body() can also be read as a C
        // string. This checks the byte at index body_size.
        EXPECT_EQ(reader.body()[reader.body_size()], 0) << piece;
    }
}

// body_limit goes to the constructor, and the other rows use the reader's defaults. The first row
// builds a header of exactly kHeaderLimit bytes: the 17-byte status line, 3 bytes of "X: ",
// kHeaderLimit - 24 x's and the closing 4 bytes. A header of that length is still accepted.
TEST(ResponseReader, LimitsTheHeaderAndTheBody) {
    struct Case {
        const char* what;
        std::string bytes;
        size_t body_limit;
        ResponseReader::State state;
        size_t header_size;
        size_t body_size;
    };
    // 100000 bytes with no line end never complete a header. The reader stops at HeaderTooLarge
    // and keeps exactly kHeaderLimit bytes.
    const std::string endless(100000, 'h');
    // Bare LF line ends also close a header, so "HTTP/1.0 200 OK\n\n" is a 17-byte header. A body
    // of 25 bytes against a limit of 10 keeps 10 and turns the state to BodyFull, while exactly 10
    // stays Body. A line made only of CRs counts as blank, so "\r\r\n" is a 3-byte header and
    // "rest" is the 4-byte body.
    const Case cases[] = {
        {"header at the limit",
         "HTTP/1.0 200 OK\r\nX: " + std::string(kHeaderLimit - 24, 'x') + "\r\n\r\n", kBodyLimit,
         ResponseReader::State::Body, kHeaderLimit, 0},
        {"header past the limit", endless, kBodyLimit, ResponseReader::State::HeaderTooLarge,
         kHeaderLimit, 0},
        {"body cut at its limit", "HTTP/1.0 200 OK\n\n" + std::string(25, 'b'), 10,
         ResponseReader::State::BodyFull, 17, 10},
        {"body up to its limit", "HTTP/1.0 200 OK\n\n" + std::string(10, 'b'), 10,
         ResponseReader::State::Body, 17, 10},
        {"carriage returns are no line content", "\r\r\nrest", kBodyLimit,
         ResponseReader::State::Body, 3, 4},
    };
    for (const Case& c : cases) {
        ResponseReader reader(c.body_limit);
        reader.feed(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
        EXPECT_EQ(reader.state(), c.state) << c.what;
        EXPECT_EQ(reader.header().size(), c.header_size) << c.what;
        EXPECT_EQ(reader.body_size(), c.body_size) << c.what;
    }
}

// Each row gives what read_header must report. ok needs a "HTTP/" status line with status 200, and
// a four-digit status is refused. Content-Length is matched in any case, with or without a space
// after the colon, and only as the whole header name. A negative or non-numeric length gives none,
// and 3000000000 is clamped to INT32_MAX. redirect is set only for 301 or 302 with a Location
// header, not for 308. Location is trimmed of blanks and may be empty. Status text inside another
// header is not a status.
TEST(HttpHeader, StatesStatusLengthAndRedirect) {
    struct Case {
        const char* header;
        bool ok;
        std::optional<int32_t> length;
        bool redirect;
        const char* location;
    };
    const Case cases[] = {
        {"HTTP/1.0 200 OK\r\nContent-Length: 12\r\n\r\n", true, 12, false, ""},
        {"HTTP/1.1 200 OK\r\nContent-Length:7\r\n\r\n", true, 7, false, ""},
        {"HTTP/1.0 200 OK\r\ncontent-length: 7\r\n\r\n", true, 7, false, ""},
        {"HTTP/1.0 200 OK\r\nX-Original-Content-Length: 999\r\n\r\n", true, std::nullopt, false,
         ""},
        {"HTTP/1.0 200 OK\r\nX-Original-Content-Length: 999\r\nContent-Length: 5\r\n\r\n", true, 5,
         false, ""},
        {"HTTP/1.0 404 Not Found\r\nX-Items: 200 \r\n\r\n", false, std::nullopt, false, ""},
        {"HTTP/1.0 404 Not Found\r\nX-Note: 302 Found\r\nLocation: http://a/\r\n\r\n", false,
         std::nullopt, false, ""},
        {"Xhttp/1.0 200 OK\r\n\r\n", false, std::nullopt, false, ""},
        {"HTTP/1.1 2000 OK\r\n\r\n", false, std::nullopt, false, ""},
        {"HTTP/1.0 200 OK\r\nContent-Length: -1\r\n\r\n", true, std::nullopt, false, ""},
        {"HTTP/1.0 200 OK\r\nContent-Length: x\r\n\r\n", true, std::nullopt, false, ""},
        {"HTTP/1.0 200 OK\r\nContent-Length: 3000000000\r\n\r\n", true, INT32_MAX, false, ""},
        {"HTTP/1.0 404 Not Found\r\n\r\n", false, std::nullopt, false, ""},
        {"HTTP/1.0 302 Found\r\nLocation: http://a/b\r\n\r\n", false, std::nullopt, true,
         "http://a/b"},
        {"HTTP/1.0 301 Moved Permanently\nLocation: http://a/\n\n", false, std::nullopt, true,
         "http://a/"},
        {"HTTP/1.0 302 Found\r\nLocation: \r\n\r\n", false, std::nullopt, true, ""},
        {"HTTP/1.0 302 Found\r\nlocation:  http://a/b  \r\n\r\n", false, std::nullopt, true,
         "http://a/b"},
        {"HTTP/1.0 302 Found\r\n\r\n", false, std::nullopt, false, ""},
        {"HTTP/1.0 308 Permanent Redirect\r\nLocation: http://a/\r\n\r\n", false, std::nullopt,
         false, ""},
    };
    for (const Case& c : cases) {
        const HeaderFacts facts = read_header(c.header);
        EXPECT_EQ(facts.ok, c.ok) << c.header;
        EXPECT_EQ(facts.announced_length, c.length) << c.header;
        EXPECT_EQ(facts.redirect, c.redirect) << c.header;
        EXPECT_EQ(facts.location, c.location) << c.header;
    }
}

// location_usable is false when the Location value holds a space, a control byte or a bare CR, or
// is empty. It is also false when the answer is not a redirect. chunked is set when a
// Transfer-Encoding header, in any case, lists chunked anywhere in its list. A header whose name
// only ends in Transfer-Encoding does not count.
TEST(HttpHeader, RefusesLocationsWithBlanksAndNamesChunkedBodies) {
    struct Case {
        const char* header;
        bool usable;
        bool chunked;
    };
    const Case cases[] = {
        {"HTTP/1.0 302 Found\r\nLocation: http://a/b\r\n\r\n", true, false},
        {"HTTP/1.0 302 Found\r\nLocation: http://a/b c\r\n\r\n", false, false},
        {"HTTP/1.0 302 Found\r\nLocation: http://a/\x01\r\n\r\n", false, false},
        {"HTTP/1.0 302 Found\r\nLocation: http://a/\rX: 1\r\n\r\n", false, false},
        {"HTTP/1.0 302 Found\r\nLocation: \r\n\r\n", false, false},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", false, true},
        {"HTTP/1.1 200 OK\r\ntransfer-encoding: gzip, Chunked\r\n\r\n", false, true},
        {"HTTP/1.1 200 OK\r\nX-Transfer-Encoding: chunked\r\n\r\n", false, false},
    };
    for (const Case& c : cases) {
        const HeaderFacts facts = read_header(c.header);
        EXPECT_EQ(facts.location_usable, c.usable) << c.header;
        EXPECT_EQ(facts.chunked, c.chunked) << c.header;
    }
}

// The 100 and 102 answers are dropped whole, each with its blank line, and the reader starts again
// at the next status line. Only the 200 answer's header and body remain. Feeding one byte at a
// time makes every header end arrive across separate feeds.
TEST(ResponseReader, DropsInterimAnswers) {
    const std::string bytes =
        "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 102 Processing\r\n\r\n"
        "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    ResponseReader reader;
    for (char c : bytes) reader.feed(reinterpret_cast<const uint8_t*>(&c), 1);
    EXPECT_EQ(reader.state(), ResponseReader::State::Body);
    EXPECT_EQ(reader.header(), "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n");
    EXPECT_EQ(body_of(reader), "ok");

    // Endless interim answers still end at the header limit.
    ResponseReader endless;
    // Each interim answer is 25 bytes, and the loop stops only once more than kHeaderLimit bytes
    // have gone in. Reaching HeaderTooLarge therefore shows that dropped interim answers still
    // count against the header limit.
    const std::string interim = "HTTP/1.1 100 Continue\r\n\r\n";
    for (size_t sent = 0; sent <= kHeaderLimit; sent += interim.size())
        endless.feed(reinterpret_cast<const uint8_t*>(interim.data()), interim.size());
    EXPECT_EQ(endless.state(), ResponseReader::State::HeaderTooLarge);
}

}  // namespace
}  // namespace mirvo::fs::http
