// https against TLS servers on the loopback with certificates of the test's own CA:
// requests and answers over TLS, certificates refused for their reasons, a handshake
// that stalls and is cancelled, redirects between http and https, the cache.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "fs/http_cache.h"
#include "fs_test_support.h"
#include "loopback_server.h"
#include "mirvo/http.h"
#include "test_certificates.h"

namespace mirvo::test::secure {
namespace {

using namespace std::chrono_literals;

// result holds HttpRequest's return value: an HTTP status or an MV_HTTP_ code. size and total are
// copied from the buffer, and -1 remains when no request filled them.
struct Response {
    int32_t result = 0;
    std::string data;
    int32_t size = -1;
    int32_t total = -1;
};

// Runs one HttpRequest with "text/plain" as the content type and copies the data out before
// FreeHttpBuffer releases the buffer, so the Response can be used afterwards. cancel is passed
// through unchanged; a test may point it at a word that another thread sets.
Response request(MirvoInterface* mv, int32_t kind, const std::string& url,
                 const std::string& body = "", const int32_t* cancel = nullptr) {
    HttpBuffer buffer{};
    Response response;
    response.result = mv->HttpRequest(kind, url.c_str(), "text/plain", body.data(),
                                      static_cast<int32_t>(body.size()), &buffer, cancel);
    response.size = buffer.size;
    response.total = buffer.total;
    // Data is copied only when the buffer holds some. size and total are taken from the buffer
    // either way.
    if (buffer.data != nullptr)
        response.data.assign(reinterpret_cast<const char*>(buffer.data), buffer.size);
    mv->FreeHttpBuffer(&buffer);
    return response;
}

// All requests go over TLS to a server using the good certificate. In "body cut short" the server
// announces 100 bytes and sends 5. The result is still 200 and total is 100, so total reports the
// announced length, not what arrived. Without a length, total equals the bytes received. A 100
// Continue sent first is passed over.
TEST(Https, RequestsAndAnswersGoThroughTls) {
    TrustTestCa trust;
    struct Case {
        const char* what;
        int32_t kind;
        std::string body;    // sent
        std::string answer;  // what the server sends after the handshake
        int32_t result;
        std::string data;
        int32_t total;
    };
    const Case cases[] = {
        {"get with a length", MV_HTTP_REQUEST_GET, "",
         http_answer("200 OK", "Content-Length: 5\r\n", "hello"), 200, "hello", 5},
        {"get without a length", MV_HTTP_REQUEST_GET, "", http_answer("200 OK", "", "whole"), 200,
         "whole", 5},
        {"post with a length", MV_HTTP_REQUEST_POST, "a=1",
         http_answer("200 OK", "Content-Length: 2\r\n", "ok"), 200, "ok", 2},
        {"post without a length", MV_HTTP_REQUEST_POST, "b=2", http_answer("200 OK", "", "done"),
         200, "done", 4},
        {"body cut short", MV_HTTP_REQUEST_GET, "",
         http_answer("200 OK", "Content-Length: 100\r\n", "short"), 200, "short", 100},
        {"interim answer first", MV_HTTP_REQUEST_POST, "c",
         "HTTP/1.1 100 Continue\r\n\r\n" + http_answer("200 OK", "", "after"), 200, "after", 5},
    };
    // Both counters are atomic because the handler runs on the server's thread while the loop
    // below writes current. handshakes must end equal to the number of rows: one successful
    // handshake per request.
    std::atomic<size_t> current{0};
    std::atomic<int> handshakes{0};
    LoopbackServer server([&](Peer& peer) {
        if (!peer.start_tls(test_certificates().good)) return;
        ++handshakes;
        peer.read_request();
        peer.send(cases[current].answer);
    });
    CoreHarness harness;
    harness.boot.developer_mode = true;
    std::vector<Response> responses;
    // Requests run one after another, and current is set before each one. The server handles one
    // connection at a time, so each handler call answers with the matching row.
    run_after_start(harness, [&](MirvoInterface* mv) {
        for (size_t i = 0; i < std::size(cases); ++i) {
            current = i;
            responses.push_back(request(mv, cases[i].kind, server.secure_url("p"), cases[i].body));
        }
    });
    EXPECT_EQ(handshakes, static_cast<int>(std::size(cases)));
    const std::vector<std::string> requests = server.requests();
    ASSERT_EQ(requests.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(responses[i].result, c.result) << c.what;
        EXPECT_EQ(responses[i].data, c.data) << c.what;
        EXPECT_EQ(responses[i].total, c.total) << c.what;
        // secure_url names localhost with a port, yet the Host header must read "localhost" with
        // no port.
        EXPECT_NE(requests[i].find("Host: localhost\r\n"), std::string::npos) << c.what;
        if (!c.body.empty()) {
            // The body follows the header's blank line and is itself followed by "\r\n", the two
            // bytes read_request counts after a body.
            EXPECT_NE(requests[i].find("\r\n\r\n" + c.body + "\r\n"), std::string::npos) << c.what;
        }
    }
}

TEST(Https, RefusedCertificatesGiveTheirOwnResultAndReason) {
    TrustTestCa trust;
    const TestCertificates& certificates = test_certificates();
    struct Case {
        const char* what;
        SSL_CTX* server;
        std::string url_host;
        const char* reason;
    };
    const Case cases[] = {
        {"another name", certificates.other_name, "localhost", "hostname mismatch"},
        {"expired", certificates.expired, "localhost", "certificate has expired"},
        {"self-signed", certificates.self_signed, "localhost", "self-signed certificate"},
        {"address not named", certificates.other_name, "127.0.0.1", "IP address mismatch"},
    };
    std::atomic<size_t> current{0};
    std::atomic<int> requests_read{0};
    LoopbackServer server([&](Peer& peer) {
        // A request is counted only when the server's handshake succeeded and bytes then arrived.
        // A client that refuses the certificate sends none, so the count must stay 0.
        if (peer.start_tls(cases[current].server) && !peer.read_request().empty()) ++requests_read;
    });
    CoreHarness harness;
    std::vector<Response> responses;
    run_after_start(harness, [&](MirvoInterface* mv) {
        for (size_t i = 0; i < std::size(cases); ++i) {
            current = i;
            const std::string url =
                "https://" + cases[i].url_host + ":" + std::to_string(server.port()) + "/x";
            responses.push_back(request(mv, MV_HTTP_REQUEST_GET, url));
        }
    });
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(responses[i].result, MV_HTTP_TLS_FAILED) << cases[i].what;
        EXPECT_EQ(responses[i].size, 0) << cases[i].what;
        EXPECT_TRUE(harness.logged("Secure connection to '" + cases[i].url_host +
                                   "' failed: " + cases[i].reason))
            << cases[i].what;
    }
    EXPECT_EQ(requests_read, 0) << "no request goes to a refused server";
}

// The handler never starts TLS, so the client's hello gets no answer. After 50 ms the handler sets
// the cancel word the client was given, then waits up to 5 s for the client to close. The request
// must end with MV_HTTP_CANCELLED within 2 s of starting.
TEST(Https, AStalledHandshakeEndsWithTheCancelWord) {
    TrustTestCa trust;
    std::atomic<int32_t> cancel{0};
    std::atomic<bool> client_left{false};
    LoopbackServer server([&](Peer& peer) {
        // Takes the client's hello and answers nothing.
        std::this_thread::sleep_for(50ms);
        cancel = 1;
        client_left = peer.wait_for_close(5s);
    });
    CoreHarness harness;
    Response response;
    std::chrono::milliseconds took{};
    run_after_start(harness, [&](MirvoInterface* mv) {
        const auto start = std::chrono::steady_clock::now();
        response = request(mv, MV_HTTP_REQUEST_GET, server.secure_url("x"), "",
                           reinterpret_cast<const int32_t*>(&cancel));
        took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
    });
    EXPECT_EQ(response.result, MV_HTTP_CANCELLED);
    EXPECT_LT(took, 2s) << "ends soon after the word is set";
    // The time is printed so the log shows how long after the cancel the request ended.
    std::printf("stalled handshake ended %lld ms after the request began (cancel at ~50 ms)\n",
                static_cast<long long>(took.count()));
}

// Both servers look up one answers map, keyed by "s" or "p" plus the request path. Redirects are
// followed from http to https and from https to https. A redirect from https to http is refused
// with MV_HTTP_FAILED, and one to ftp gives MV_HTTP_BAD_URL. In both refused cases the 302 answer
// itself comes back as the data.
TEST(Https, RedirectsGoUpToHttpsButNeverDown) {
    TrustTestCa trust;
    std::map<std::string, std::string> answers;
    // Skips the 4 bytes of "GET " and takes the text up to the next space, so "GET /up HTTP/1.0"
    // gives "/up".
    auto path_of = [](const std::string& request) {
        return request.substr(4, request.find(' ', 4) - 4);
    };
    LoopbackServer secure([&](Peer& peer) {
        if (!peer.start_tls(test_certificates().good)) return;
        const auto it = answers.find("s" + path_of(peer.read_request()));
        peer.send(it != answers.end() ? it->second : http_answer("404 Not Found", "", ""));
    });
    LoopbackServer plain([&](Peer& peer) {
        const auto it = answers.find("p" + path_of(peer.read_request()));
        peer.send(it != answers.end() ? it->second : http_answer("404 Not Found", "", ""));
    });
    auto redirect = [](const std::string& location) {
        return http_answer("302 Found", "Location: " + location + "\r\n", "");
    };
    // The map is complete before any request is made, and the handlers only read it.
    answers["p/up"] = redirect(secure.secure_url("there"));
    answers["s/there"] = http_answer("200 OK", "", "secure body");
    answers["s/hop"] = redirect(secure.secure_url("there"));
    answers["s/down"] = redirect(plain.url("plain"));
    answers["s/ftp"] = redirect("ftp://localhost/x");
    answers["p/plain"] = http_answer("200 OK", "", "plain body");

    struct Case {
        std::string url;
        int32_t result;
        std::string data_start;
    };
    const Case cases[] = {
        {plain.url("up"), 200, "secure body"},
        {secure.secure_url("hop"), 200, "secure body"},
        {secure.secure_url("down"), MV_HTTP_FAILED, "HTTP/1.0 302 Found"},
        {secure.secure_url("ftp"), MV_HTTP_BAD_URL, "HTTP/1.0 302 Found"},
    };
    CoreHarness harness;
    std::vector<Response> responses;
    int plain_before = 0;
    int plain_after = 0;
    run_after_start(harness, [&](MirvoInterface* mv) {
        for (const Case& c : cases) {
            // The plain server's connection count is taken before and after the downgrade case.
            // Equal counts show the client never connected to the http target.
            if (&c == &cases[2]) plain_before = plain.connections();
            responses.push_back(request(mv, MV_HTTP_REQUEST_GET, c.url));
            if (&c == &cases[2]) plain_after = plain.connections();
        }
    });
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(responses[i].result, cases[i].result) << cases[i].url;
        // Only the start of the data is compared: for refused redirects it begins with the 302
        // status line.
        EXPECT_EQ(responses[i].data.substr(0, cases[i].data_start.size()), cases[i].data_start)
            << cases[i].url;
    }
    EXPECT_EQ(plain_after, plain_before) << "the downgrade is not followed";
    EXPECT_TRUE(harness.logged("Refusing the redirect from '" + secure.secure_url("down") +
                               "' to '" + plain.url("plain") + "': it leaves https."));
}

TEST(Https, TheCacheIsFilledOnceAndReadBack) {
    TrustTestCa trust;
    LoopbackServer server([](Peer& peer) {
        if (!peer.start_tls(test_certificates().good)) return;
        peer.read_request();
        peer.send(http_answer("200 OK", "Content-Length: 7\r\n", "picture"));
    });
    const std::string url = server.secure_url("img/p.png");
    CoreHarness harness;
    std::vector<std::string> reads;
    run_after_start(harness, [&](MirvoInterface* mv) {
        for (int i = 0; i < 2; ++i) {
            FileHandle* file = mv->OpenFile(url.c_str(), "rb");
            // A failed open is recorded as "(null)" so the final comparison shows which open
            // failed instead of touching a null handle.
            if (file == nullptr) {
                reads.push_back("(null)");
                continue;
            }
            reads.push_back(read_rest(mv, file));
            mv->CloseFile(file);
        }
    });
    EXPECT_EQ(reads, (std::vector<std::string>{"picture", "picture"}));
    EXPECT_EQ(server.connections(), 1);
    const std::string name = fs::cache_file_name(url);
    EXPECT_EQ(name.substr(0, 20), "user://cache/https__");
    EXPECT_TRUE(std::filesystem::exists(user_folder(harness) / name.substr(7)));
}

}  // namespace
}  // namespace mirvo::test::secure
