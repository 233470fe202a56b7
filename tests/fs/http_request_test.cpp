// HttpRequest against servers on the loopback: the exact request bytes, the answers
// of well-behaved and hostile servers, redirects and their limit, cancellation by
// the cancel word and by the quit request, and connection failures.
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "fs_test_support.h"
#include "loopback_server.h"
#include "fs/http_client.h"
#include "mirvo/http.h"

namespace mirvo::test {
namespace {

using namespace std::chrono_literals;

// What a request left in its record.
struct Response {
    int32_t result = 0;
    std::string data;  // size bytes of data
    int32_t size = -1;
    int32_t total = -1;
    bool has_data = false;
    bool zero_terminated = false;
};

// Sends one request with no content type and no body, then copies result, sizes and bytes out of
// the buffer before freeing it. The returned Response owns its copies and keeps nothing that
// points into library memory.
Response request(MirvoInterface* mv, int32_t kind, const std::string& url,
                 const int32_t* cancel = nullptr) {
    // Zero-initialised, so a request that hands nothing back leaves data null and has_data false.
    HttpBuffer buffer{};
    Response response;
    response.result = mv->HttpRequest(kind, url.c_str(), nullptr, nullptr, 0, &buffer, cancel);
    response.size = buffer.size;
    response.total = buffer.total;
    response.has_data = buffer.data != nullptr;
    if (buffer.data != nullptr) {
        // Copies exactly size bytes, so zero bytes inside a body survive the copy, as in the
        // binary body case.
        response.data.assign(reinterpret_cast<const char*>(buffer.data), buffer.size);
        // A body is followed by a zero byte; a header's size counts its zero.
        const int32_t zero_at = response.result == MV_HTTP_OK ? buffer.size : buffer.size - 1;
        response.zero_terminated = zero_at >= 0 && buffer.data[zero_at] == 0;
    }
    // Freed here, so no test leaves a buffer allocated between requests.
    mv->FreeHttpBuffer(&buffer);
    return response;
}

// Runs `body` inside the program's init on a running core, in developer mode so that
// popups are recorded as message boxes.
void run_in_core(CoreHarness& harness, const std::function<void(MirvoInterface*)>& body) {
    harness.boot.developer_mode = true;
    harness.frames = 1;
    // The body runs while run() below is on the stack, so capturing body and harness by reference
    // stays valid.
    harness.on_init = [&] {
        body(harness.mv());
        return true;
    };
    // An ASSERT inside a helper returns only from this helper, not from the calling test. The
    // caller's expectations still run afterwards.
    ASSERT_EQ(harness.run(), 0);
}

// Example: mismatch_text(10, 5) gives "Content length (10 bytes) doesn't match actually received
// bytes (5 bytes)."
std::string mismatch_text(int announced, int received) {
    return "Content length (" + std::to_string(announced) + " bytes) doesn't match actually " +
           "received bytes (" + std::to_string(received) + " bytes).";
}

TEST(HttpRequest, SendsEachPieceOfTheRequestExactly) {
    struct Case {
        const char* what;
        int32_t kind;
        std::string path;  // after "http://127.0.0.1:<port>"
        const char* type;
        std::string body;
        std::string expected;
    };
    // The expected bytes put the headers in this order: request line, Accept, User-Agent,
    // Content-Length, Accept-Language, Host (without the port), Content-Type, then a blank line,
    // the body and one more CRLF.
    const std::string tail = "Accept-Language: en-us\r\nHost: 127.0.0.1\r\n";
    const std::string head = "HTTP/1.0\r\nAccept: */*\r\nUser-Agent: Mozilla/4.0\r\n";
    // Rules the cases pin down: a missing type becomes application/octet-stream, and an empty path
    // becomes "/". Leading slashes collapse to one while inner doubled slashes stay.
    // Content-Length is the body size, and a kind other than the known ones still sends every
    // header but no request line.
    const Case cases[] = {
        {"post", MV_HTTP_REQUEST_POST, "/form/send", "text/plain", "a=1&b=2",
         "POST /form/send " + head + "Content-Length: 7\r\n" + tail +
             "Content-Type: text/plain\r\n\r\na=1&b=2\r\n"},
        {"get without a path", MV_HTTP_REQUEST_GET, "", nullptr, "",
         "GET / " + head + "Content-Length: 0\r\n" + tail +
             "Content-Type: application/octet-stream\r\n\r\n\r\n"},
        {"get drops leading slashes", MV_HTTP_REQUEST_GET, "//a//b?q=1", nullptr, "",
         "GET /a//b?q=1 " + head + "Content-Length: 0\r\n" + tail +
             "Content-Type: application/octet-stream\r\n\r\n\r\n"},
        {"head", MV_HTTP_REQUEST_HEAD, "/h", "x/y", "",
         "HEAD /h " + head + "Content-Length: 0\r\n" + tail + "Content-Type: x/y\r\n\r\n\r\n"},
        {"another kind sends no request line", 9, "/k", nullptr, "zz",
         "Content-Length: 2\r\n" + tail + "Content-Type: application/octet-stream\r\n\r\nzz\r\n"},
    };
    // Every connection gets the same short 200 answer, so only the request bytes differ between
    // cases.
    LoopbackServer server([](Peer& peer) {
        peer.read_request();
        peer.send(http_answer("200 OK", "", "ok"));
    });
    CoreHarness harness;
    std::vector<int32_t> results;
    run_in_core(harness, [&](MirvoInterface* mv) {
        for (const Case& c : cases) {
            const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + c.path;
            // A null buffer asks for the result code only; nothing is handed back to free.
            results.push_back(mv->HttpRequest(c.kind, url.c_str(), c.type, c.body.data(),
                                              static_cast<int32_t>(c.body.size()), nullptr,
                                              nullptr));
        }
    });
    // One recorded request per connection, in arrival order. The calls are made one after another,
    // so index i matches case i.
    const std::vector<std::string> requests = server.requests();
    // ASSERT rather than EXPECT, so the loop below never indexes past a short list.
    ASSERT_EQ(requests.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(results[i], MV_HTTP_OK) << cases[i].what;
        EXPECT_EQ(requests[i], cases[i].expected) << cases[i].what;
    }
    // box_count matches the whole text. The HEAD case is the only one that should raise this box,
    // so it must appear exactly once.
    EXPECT_EQ(box_count(harness,
                        "MV_HTTP_REQUEST_HEAD is not tested properly yet. Check that it works as "
                        "specified (see mirvo-interface)!\n"),
              1);
}

// How a server answers one request.
struct Answer {
    std::string bytes;
    // Close ends the connection normally; Reset makes the client see a reset after the bytes.
    enum class End { Close, Reset } end = End::Close;
};

TEST(HttpRequest, KeepsWhatTheServerSentAndReportsLengthMismatches) {
    struct Case {
        const char* what;
        int32_t kind;
        Answer answer;
        int32_t result;
        std::string data;
        int32_t size;
        int32_t total;
        std::string popup;  // empty: none
    };
    // A header with no body at all, reused as the answer and as the expected data plus its zero.
    const std::string not_found = "HTTP/1.0 404 Not Found\r\nServer: t\r\n\r\n";
    // Wherever total differs from size, a popup with mismatch_text is expected. total keeps the
    // announced length, except that a negative one counts as absent and a huge one is clamped to
    // INT32_MAX. A non-200 answer hands back only the header plus a zero: 41 header bytes give 42
    // for the 404 with an X-Items line, and 47 give 48 for the chunked answer. A reset before any
    // byte leaves just the zero.
    const Case cases[] = {
        {"200 with length",
         MV_HTTP_REQUEST_GET,
         {http_answer("200 OK", "Content-Length: 5\r\n", "hello")},
         200,
         "hello",
         5,
         5,
         ""},
        {"200 without length",
         MV_HTTP_REQUEST_GET,
         {http_answer("200 OK", "", "whole body")},
         200,
         "whole body",
         10,
         10,
         ""},
        {"binary body",
         MV_HTTP_REQUEST_GET,
         {http_answer("200 OK", "", std::string("a\0b\r\n\r\nc", 8))},
         200,
         std::string("a\0b\r\n\r\nc", 8),
         8,
         8,
         ""},
        {"bare line feeds",
         MV_HTTP_REQUEST_GET,
         {"HTTP/1.0 200 OK\nContent-Length: 2\n\nhi"},
         200,
         "hi",
         2,
         2,
         ""},
        {"body shorter than announced",
         MV_HTTP_REQUEST_GET,
         {http_answer("200 OK", "Content-Length: 10\r\n", "hello")},
         200,
         "hello",
         5,
         10,
         mismatch_text(10, 5)},
        {"body longer than announced",
         MV_HTTP_REQUEST_GET,
         {http_answer("200 OK", "Content-Length: 3\r\n", "hello!")},
         200,
         "hello!",
         6,
         3,
         mismatch_text(3, 6)},
        {"negative length announces nothing",
         MV_HTTP_REQUEST_GET,
         {http_answer("200 OK", "Content-Length: -5\r\n", "abc")},
         200,
         "abc",
         3,
         3,
         ""},
        {"huge length is the largest length",
         MV_HTTP_REQUEST_GET,
         {http_answer("200 OK", "Content-Length: 99999999999\r\n", "abc")},
         200,
         "abc",
         3,
         INT32_MAX,
         mismatch_text(INT32_MAX, 3)},
        {"reset mid-body keeps what came",
         MV_HTTP_REQUEST_GET,
         {http_answer("200 OK", "Content-Length: 1000\r\n", std::string(400, 'r')),
          Answer::End::Reset},
         200,
         std::string(400, 'r'),
         400,
         1000,
         mismatch_text(1000, 400)},
        {"404 hands over the header",
         MV_HTTP_REQUEST_GET,
         {not_found},
         -3,
         not_found + '\0',
         static_cast<int32_t>(not_found.size() + 1),
         static_cast<int32_t>(not_found.size() + 1),
         ""},
        {"reset before any answer",
         MV_HTTP_REQUEST_GET,
         {"", Answer::End::Reset},
         -3,
         std::string(1, '\0'),
         1,
         1,
         ""},
        {"length only in another header's name",
         MV_HTTP_REQUEST_GET,
         {http_answer("200 OK", "X-Original-Content-Length: 999\r\n", "hello")},
         200,
         "hello",
         5,
         5,
         ""},
        {"interim answer first",
         MV_HTTP_REQUEST_GET,
         {"HTTP/1.1 100 Continue\r\n\r\n" + http_answer("200 OK", "", "final")},
         200,
         "final",
         5,
         5,
         ""},
        {"a 404 with a 200 in a header",
         MV_HTTP_REQUEST_GET,
         {"HTTP/1.0 404 Not Found\r\nX-Items: 200 \r\n\r\npage"},
         -3,
         std::string("HTTP/1.0 404 Not Found\r\nX-Items: 200 \r\n\r\n\0", 42),
         42,
         42,
         ""},
        {"chunked is refused, never handed over framed",
         MV_HTTP_REQUEST_GET,
         {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n"},
         -3,
         std::string("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n\0", 48),
         48,
         48,
         ""},
        {"head has no body",
         MV_HTTP_REQUEST_HEAD,
         {http_answer("200 OK", "Content-Length: 50\r\n", "")},
         200,
         "",
         0,
         50,
         mismatch_text(50, 0)},
    };
    // Read by the server thread and written by the test thread, hence atomic. Each request
    // finishes before the next index is set, so a connection always sees the index of its own
    // case.
    std::atomic<size_t> current{0};
    LoopbackServer server([&](Peer& peer) {
        peer.read_request();
        const Answer& answer = cases[current].answer;
        peer.send(answer.bytes);
        // The reset comes after send, so the client has the bytes before the connection breaks.
        if (answer.end == Answer::End::Reset) peer.reset();
    });
    CoreHarness harness;
    std::vector<Response> responses;
    run_in_core(harness, [&](MirvoInterface* mv) {
        for (size_t i = 0; i < std::size(cases); ++i) {
            // Set before the request, because the server reads it as soon as the request arrives.
            current = i;
            responses.push_back(request(mv, cases[i].kind, server.url("x")));
        }
    });
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const Response& r = responses[i];
        EXPECT_EQ(r.result, c.result) << c.what;
        EXPECT_EQ(r.data, c.data) << c.what;
        EXPECT_EQ(r.size, c.size) << c.what;
        EXPECT_EQ(r.total, c.total) << c.what;
        // Every case, error results included, must hand back data ending in a zero byte.
        EXPECT_TRUE(r.has_data && r.zero_terminated) << c.what;
        if (!c.popup.empty()) {
            EXPECT_EQ(box_count(harness, c.popup), 1) << c.what;
        }
    }
    // The 404 header is also written to the log, whatever popup the case expects.
    EXPECT_NE(harness.log_file_text().find("Unexpected HTTP header received: 'HTTP/1.0 404"),
              std::string::npos);
}

TEST(HttpRequest, HeadersThatNeverEndStopAtTheLimit) {
    struct Case {
        const char* what;
        std::function<void(Peer&)> serve;
    };
    const Case cases[] = {
        {"endless header lines",
         [](Peer& peer) {
             // Never sends a status line. The loop ends when a send fails because the client has
             // gone, or after 100000 lines of 16 bytes each.
             for (int i = 0; i < 100000 && peer.send("X-Endless: yes\r\n"); ++i) {
             }
         }},
        {"a header of 10 MB",
         [](Peer& peer) {
             // Lines of 1026 bytes are appended until the header passes 10 MiB. Only then are the
             // blank line and the body sent, far past the limit.
             const std::string line = "X-Pad: " + std::string(1017, 'p') + "\r\n";
             std::string header = "HTTP/1.0 200 OK\r\n";
             while (header.size() < (10u << 20)) header += line;
             peer.send(header + "\r\nbody");
         }},
        {"one line without end",
         [](Peer& peer) {
             // Up to 4096 blocks of 4096 bytes with no line end at all, stopping once a send
             // fails.
             const std::string block(4096, 'h');
             for (int i = 0; i < 4096 && peer.send(block); ++i) {
             }
         }},
    };
    std::atomic<size_t> current{0};
    LoopbackServer server([&](Peer& peer) {
        peer.read_request();
        cases[current].serve(peer);
    });
    CoreHarness harness;
    std::vector<Response> responses;
    run_in_core(harness, [&](MirvoInterface* mv) {
        for (size_t i = 0; i < std::size(cases); ++i) {
            current = i;
            responses.push_back(request(mv, MV_HTTP_REQUEST_GET, server.url("h")));
        }
    });
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(responses[i].result, MV_HTTP_FAILED) << cases[i].what;
        // 65537 is the 65536 header bytes kept at the limit plus the terminating zero.
        EXPECT_EQ(responses[i].size, 64 * 1024 + 1) << cases[i].what << ": the header so far";
    }
    EXPECT_TRUE(harness.logged("HTTP header from '" + server.url("h") +
                               "' passed 65536 bytes without ending; giving up."));
}

TEST(HttpRequest, FollowsRedirectsOfTheFourKindsAndStopsLoopsAfterTen) {
    std::map<std::string, std::string> answers;
    LoopbackServer server([&](Peer& peer) {
        const std::string request = peer.read_request();
        // The request begins with "GET ", so the path runs from offset 4 to the next space.
        const std::string path = request.substr(4, request.find(' ', 4) - 4);
        const auto it = answers.find(path);
        // Paths not in the map are answered with 404, so a wrong redirect target shows up as -3
        // rather than hanging.
        peer.send(it != answers.end() ? it->second : http_answer("404 Not Found", "", ""));
    });
    auto redirect = [&](const char* status, const std::string& location) {
        return http_answer(status, "Location: " + location + "\r\n", "moved");
    };
    // The chain a→b→c→d→e uses 301, 302, 303 and 307 in turn and ends in a 200. The expected count
    // for "a" is therefore 5 connections.
    answers["/a"] = redirect("301 Moved Permanently", server.url("b"));
    answers["/b"] = redirect("302 Found", server.url("c"));
    answers["/c"] = redirect("303 See Other", server.url("d"));
    answers["/d"] = redirect("307 Temporary Redirect", server.url("e"));
    answers["/e"] = http_answer("200 OK", "", "arrived");
    // Redirects to itself. Its 11 connections are the first request plus ten followed redirects,
    // after which the request gives up with -3.
    answers["/loop"] = redirect("302 Found", server.url("loop"));
    // A non-http scheme, an empty Location, a relative path and a Location containing CR are each
    // refused with -1. In each case no second connection is made.
    answers["/ftp"] = redirect("301 Moved Permanently", "ftp://127.0.0.1/x");
    answers["/empty"] = redirect("302 Found", "");
    answers["/relative"] = redirect("302 Found", "/e");
    answers["/injected"] = redirect("302 Found", server.url("e\rX-Evil: 1"));
    // 308 is not among the followed kinds, so its header comes back as a plain non-OK answer.
    answers["/other-status"] =
        http_answer("308 Permanent Redirect", "Location: " + server.url("e") + "\r\n", "");

    struct Case {
        const char* path;
        int32_t result;
        std::string data;
        int connections;
    };
    const Case cases[] = {
        {"a", 200, "arrived", 5},    {"loop", -3, "", 11},    {"ftp", -1, "", 1},
        {"empty", -1, "", 1},        {"relative", -1, "", 1}, {"injected", -1, "", 1},
        {"other-status", -3, "", 1},
    };
    CoreHarness harness;
    std::vector<Response> responses;
    std::vector<int> connections;
    run_in_core(harness, [&](MirvoInterface* mv) {
        for (const Case& c : cases) {
            // The difference in the connection count measures how many hops one request made.
            const int before = server.connections();
            responses.push_back(request(mv, MV_HTTP_REQUEST_GET, server.url(c.path)));
            connections.push_back(server.connections() - before);
        }
    });
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(responses[i].result, c.result) << c.path;
        EXPECT_EQ(connections[i], c.connections) << c.path;
        if (c.result == 200) {
            EXPECT_EQ(responses[i].data, c.data) << c.path;
        }
        if (c.result == -1) {
            // For refused redirects and for the last answer of a loop, the data handed back starts
            // with that header's status line.
            EXPECT_EQ(responses[i].data.substr(0, 9), "HTTP/1.0 ") << c.path << ": the header";
        }
        if (c.result == -3) {
            EXPECT_EQ(responses[i].data.substr(0, 9), "HTTP/1.0 ") << c.path << ": the last header";
        }
    }
    // Each followed hop leaves a "Forwarding to" log line with its full URL.
    for (const char* hop : {"b", "c", "d", "e"}) {
        EXPECT_TRUE(harness.logged("Forwarding to '" + server.url(hop) + "'..")) << hop;
    }
    EXPECT_TRUE(
        harness.logged("Too many HTTP redirects for '" + server.url("loop") + "'; giving up."));
}

TEST(HttpRequest, TheCancelWordAndTheQuitRequestEndARequestThatWaits) {
    // Its address is passed as the request's cancel word. The server thread stores 1 into it while
    // the request is waiting.
    std::atomic<int32_t> cancel{0};
    std::atomic<int> step{0};  // which case the server plays
    std::atomic<bool> client_left{false};
    CoreHarness harness;
    LoopbackServer server([&](Peer& peer) {
        peer.read_request();
        switch (step.load()) {
            case 0:  // silent after the request
                // Sets the cancel word after reading the request and never answers, so only the
                // cancel word can end the wait.
                cancel = 1;
                break;
            case 1:  // silent, then the program asks to quit
                // Written through atomic_ref because the request reads quit_requested while this
                // thread writes it.
                std::atomic_ref(harness.program()->quit_requested).store(1);  // as the core sets it
                break;
            case 2: {  // an endless body
                peer.send(http_answer("200 OK", "", ""));
                const std::string block(64 * 1024, 'b');
                // Sends the header, then up to 1024 blocks of 64 KiB. After the 17th block (i ==
                // 16) the cancel word is set, and the loop stops once a send fails.
                for (int i = 0; i < 1024 && peer.send(block); ++i)
                    if (i == 16) cancel = 1;
                break;
            }
            case 3:  // a header that has not ended
                // The status line and half a header field, with no line end after it.
                peer.send("HTTP/1.0 200 OK\r\nX-Slow: ");
                cancel = 1;
                break;
        }
        // Records whether the client closed the connection within five seconds after being
        // cancelled.
        client_left = peer.wait_for_close(5s);
    });
    struct Case {
        const char* what;
        int step;
    };
    const Case cases[] = {
        {"silent server", 0}, {"quit requested", 1}, {"endless body", 2}, {"unfinished header", 3}};
    std::vector<Response> responses;
    std::vector<bool> left;
    int32_t before_call = 0;
    int connections_before_call = 0;
    run_in_core(harness, [&](MirvoInterface* mv) {
        for (const Case& c : cases) {
            // All three are reset before each case so that no state from the previous case cancels
            // or steers this one.
            cancel = 0;
            client_left = false;
            step = c.step;
            responses.push_back(request(mv, MV_HTTP_REQUEST_GET, server.url("slow"),
                                        reinterpret_cast<const int32_t*>(&cancel)));
            // Cleared after the call so the later cases and the rest of the run do not see a quit
            // request.
            std::atomic_ref(harness.program()->quit_requested).store(0);
            // The server sees the close once the request has given up.
            for (int i = 0; i < 500 && !client_left; ++i) std::this_thread::sleep_for(1ms);
            left.push_back(client_left);
        }
        // The cancel word is already 1 before the call, so the request must return cancelled
        // before opening any connection, as checked below.
        const int32_t set = 1;
        const int before = server.connections();
        before_call = mv->HttpRequest(MV_HTTP_REQUEST_GET, server.url("x").c_str(), nullptr,
                                      nullptr, 0, nullptr, &set);
        connections_before_call = server.connections() - before;
    });
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(responses[i].result, MV_HTTP_CANCELLED) << cases[i].what;
        // A cancelled request hands back no data and a size of 0, whatever part of the answer had
        // arrived.
        EXPECT_FALSE(responses[i].has_data) << cases[i].what;
        EXPECT_EQ(responses[i].size, 0) << cases[i].what;
        EXPECT_TRUE(left[i]) << cases[i].what << ": the connection is closed";
    }
    EXPECT_EQ(before_call, MV_HTTP_CANCELLED);
    EXPECT_EQ(connections_before_call, 0) << "a cancelled request does not connect";
}

TEST(HttpRequest, ALookupTheResolverHoldsEndsWithTheCancelWordOrTheQuitRequest) {
    // A resolver that does not answer until the test lets it go (five seconds at most).
    struct Gate {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
        int calls = 0;
    };
    auto gate = std::make_shared<Gate>();
    CoreHarness harness;
    // The replacement lookup counts its calls, blocks until the gate opens or five seconds pass,
    // and then reports EAI_AGAIN. The lambda holds its own shared_ptr, so Gate stays alive while a
    // held lookup is still running.
    harness.host.set_name_lookup([gate](const char*, const char*, const addrinfo*, addrinfo**) {
        std::unique_lock lock(gate->mutex);
        ++gate->calls;
        gate->opened.wait_for(lock, 5s, [&] { return gate->open; });
        return EAI_AGAIN;
    });
    std::atomic<int32_t> cancel{0};
    std::vector<int32_t> results;
    std::vector<std::chrono::milliseconds> took;
    run_in_core(harness, [&](MirvoInterface* mv) {
        // Round 0 stops the request with the cancel word, round 1 with the quit request.
        for (int by_quit = 0; by_quit < 2; ++by_quit) {
            cancel = 0;
            // Sets the stop signal after 50 ms, while the request is held inside the lookup.
            std::thread setter([&] {
                std::this_thread::sleep_for(50ms);
                if (by_quit)
                    std::atomic_ref(harness.program()->quit_requested).store(1);
                else
                    cancel = 1;
            });
            const auto start = std::chrono::steady_clock::now();
            // The host name goes to the held lookup above, so the request cannot get past name
            // resolution on its own.
            results.push_back(mv->HttpRequest(MV_HTTP_REQUEST_GET, "http://silent.invalid/x",
                                              nullptr, nullptr, 0, nullptr,
                                              reinterpret_cast<const int32_t*>(&cancel)));
            took.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start));
            // Joined before quit_requested is cleared, so the setter's store cannot land after the
            // clear and leak into the next round.
            setter.join();
            std::atomic_ref(harness.program()->quit_requested).store(0);
        }
    });
    {
        // Opened only after the run, so the held lookups return at once instead of waiting out
        // their five seconds.
        std::lock_guard lock(gate->mutex);
        gate->open = true;
    }
    gate->opened.notify_all();
    EXPECT_EQ(results, (std::vector<int32_t>{MV_HTTP_CANCELLED, MV_HTTP_CANCELLED}));
    // One lookup per request, so both requests reached the resolver before being stopped.
    EXPECT_EQ(gate->calls, 2);
    for (const auto& t : took) {
        // Well under the lookup's five-second hold, so each request returned without waiting for
        // the lookup to finish.
        EXPECT_LT(t, 2s);
        std::printf("held lookup ended %lld ms after the request began (stop at ~50 ms)\n",
                    static_cast<long long>(t.count()));
    }
}

TEST(HttpRequest, TheCoresOwnLimitsEndARequestAsAFailure) {
    std::atomic<int> step{0};
    LoopbackServer server([&](Peer& peer) {
        peer.read_request();
        // Step 0 sends a 5000-byte body, past the 4096-byte cap set below. Step 1 sends a header
        // and four body bytes, then stays silent. Step 2 never answers.
        if (step == 0) peer.send(http_answer("200 OK", "", std::string(5000, 'b')));
        if (step == 1) {
            peer.send("HTTP/1.0 200 OK\r\n\r\nsome");
            peer.wait_for_close(3s);
        }
        if (step == 2) peer.wait_for_close(3s);
    });
    CoreHarness harness;
    std::vector<int32_t> results;
    std::vector<std::string> data;
    int connections_for_bad_type = -1;
    run_in_core(harness, [&](MirvoInterface* mv) {
        // Calls fs::http::request directly, so each run can pass its own RequestOptions.
        const auto run = [&](fs::http::RequestOptions options, const char* type) {
            HttpBuffer buffer{};
            results.push_back(fs::http::request(MV_HTTP_REQUEST_GET, server.url("l").c_str(),
                                                type, nullptr, 0, &buffer, nullptr, options));
            data.push_back(buffer.data != nullptr
                               ? std::string(reinterpret_cast<char*>(buffer.data), buffer.size)
                               : "(none)");
            mv->FreeHttpBuffer(&buffer);
        };
        fs::http::RequestOptions capped;
        capped.body_limit = 4096;
        run(capped, nullptr);
        step = 1;
        fs::http::RequestOptions idle;
        idle.idle_limit_ms = 200;
        run(idle, nullptr);
        step = 2;
        fs::http::RequestOptions stopped;
        stopped.stop = [] { return true; };
        run(stopped, nullptr);
        const int before = server.connections();
        // A content type containing CRLF is refused as a bad URL. The connection count around this
        // call shows that nothing was opened.
        run({}, "text/plain\r\nX-Evil: 1");
        connections_for_bad_type = server.connections() - before;
    });
    EXPECT_EQ(results, (std::vector<int32_t>{MV_HTTP_FAILED, MV_HTTP_FAILED, MV_HTTP_CANCELLED,
                                             MV_HTTP_BAD_URL}));
    // 20 bytes are the 19-byte header of the step 0 answer plus its zero. A body over the limit is
    // dropped and only the header is kept.
    EXPECT_EQ(data[0], std::string("HTTP/1.0 200 OK\r\n\r\n\0", 20)) << "the header, no body";
    EXPECT_EQ(data[1], std::string("HTTP/1.0 200 OK\r\n\r\n\0", 20));
    // A stop function that returns true gives a cancelled result and no buffer at all.
    EXPECT_EQ(data[2], "(none)");
    EXPECT_EQ(connections_for_bad_type, 0);
    EXPECT_TRUE(harness.logged("HTTP body from '" + server.url("l") +
                               "' is larger than 4096 bytes; giving up."));
    EXPECT_TRUE(harness.logged("No data from '" + server.url("l") + "' for 200 ms; giving up."));
}

// A port on 127.0.0.1 that nothing listens on.
uint16_t closed_port() {
    // Binding to port 0 lets the system pick a free loopback port. After close nothing listens on
    // it, so a connect to it is refused.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

TEST(HttpRequest, RefusedUrlsAndFailedConnectionsGiveTheirCodes) {
    // Echoes 20 bytes of the request starting at "Host: ", so the test can check the Host header
    // the client sent.
    LoopbackServer server([](Peer& peer) {
        const std::string request = peer.read_request();
        peer.send(http_answer("200 OK", "", request.substr(request.find("Host: "), 20)));
    });
    const std::string port = std::to_string(server.port());
    struct Case {
        std::string url;
        int32_t result;
        std::string log;  // empty: none checked
    };
    // Non-http schemes, an empty URL and a URL containing CRLF give -1. An empty host gives -5. A
    // refused connection and the ports 0 and 99999 give -6. Letters after the port digits are
    // ignored, and a name is resolved before connecting.
    const Case cases[] = {
        {"gopher://127.0.0.1/", -1, ""},
        {"ftp://x/", -1, ""},
        {"", -1, ""},
        {"http://127.0.0.1:" + port + "/a\r\nX-Evil: 1", -1, ""},
        {"http:///x", -5, "Unable to locate host ''"},
        {"http://127.0.0.1:" + std::to_string(closed_port()) + "/", -6,
         "Connect to '127.0.0.1' failed."},
        {"http://127.0.0.1:0/", -6, ""},
        {"http://127.0.0.1:99999/", -6, ""},
        {"http://localhost:" + port + "/by-name", 200, ""},
        {"http://127.0.0.1:" + port + "abc/trailing-letters", 200, ""},
    };
    CoreHarness harness;
    std::vector<Response> responses;
    run_in_core(harness, [&](MirvoInterface* mv) {
        for (const Case& c : cases) responses.push_back(request(mv, MV_HTTP_REQUEST_GET, c.url));
    });
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(responses[i].result, cases[i].result) << cases[i].url;
        if (!cases[i].log.empty()) {
            EXPECT_TRUE(harness.logged(cases[i].log)) << cases[i].url;
        }
    }
    // Index 8 is the localhost case. Its Host header carries the name without the port, which is
    // 17 bytes including CRLF.
    EXPECT_EQ(responses[8].data.substr(0, 17), "Host: localhost\r\n");
}

TEST(HttpBuffer, InitAllocatesAndFreeClearsEveryField) {
    struct Case {
        int32_t size;
        bool data;
        int32_t expected;
    };
    // A positive size allocates that many bytes and sets size and total to it. Zero or a negative
    // size allocates nothing and sets both to 0.
    const Case cases[] = {{16, true, 16}, {1, true, 1}, {0, false, 0}, {-5, false, 0}};
    CoreHarness harness;
    run_in_core(harness, [&](MirvoInterface* mv) {
        for (const Case& c : cases) {
            HttpBuffer buffer;
            // Filling the struct with 0x5a first means any field that InitHttpBuffer leaves unset
            // fails the checks.
            std::memset(&buffer, 0x5a, sizeof buffer);
            mv->InitHttpBuffer(&buffer, c.size);
            EXPECT_EQ(buffer.data != nullptr, c.data) << c.size;
            EXPECT_EQ(buffer.reserved, 0) << c.size;
            EXPECT_EQ(buffer.size, c.expected) << c.size;
            EXPECT_EQ(buffer.total, c.expected) << c.size;
            // Writing the last byte checks that all size bytes belong to the buffer.
            if (buffer.data != nullptr) buffer.data[c.size - 1] = 1;  // writable to its end
            mv->FreeHttpBuffer(&buffer);
            EXPECT_EQ(buffer.data, nullptr);
            // Free must zero reserved, size and total as well as the data pointer.
            EXPECT_EQ(buffer.reserved | buffer.size | buffer.total, 0);
        }
        // Freeing a null buffer pointer is expected to return normally.
        mv->FreeHttpBuffer(nullptr);
    });
}

}  // namespace
}  // namespace mirvo::test
