// A small TCP server on 127.0.0.1 for the HTTP tests: it accepts connections one at
// a time on a thread of its own and hands each to the test's handler, which reads
// the request and answers as a well-behaved or a hostile server would. Every wait is
// bounded, so a client that misbehaves cannot hang a test.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;

namespace mirvo::test {

// One accepted connection, as the handler sees it.
class Peer {
  public:
    explicit Peer(int fd) : fd_(fd) {}
    ~Peer();
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    // Runs the server's side of a TLS handshake (two seconds at most); afterwards
    // every call below goes through TLS. False when the handshake failed.
    bool start_tls(SSL_CTX* context);
    // The request: the header up to its blank line, the body its Content-Length
    // announces and the two bytes the client sends after it. Stops after two seconds.
    std::string read_request();
    // Sends all bytes; false once the client has gone.
    bool send(std::string_view bytes);
    // Waits, at most `limit`, until the client closes its end; true when it did.
    bool wait_for_close(std::chrono::milliseconds limit);
    // Ends the connection with a reset instead of an orderly close.
    void reset();
    // What read_request returned, empty before it was called.
    const std::string& request() const { return request_; }

  private:
    // Bytes received within `ms`: the count, 0 once the client has closed, -1 when
    // nothing came.
    long receive_some(char* block, size_t size, int ms);

    int fd_;
    SSL* ssl_ = nullptr;
    std::string request_;
};

class LoopbackServer {
  public:
    using Handler = std::function<void(Peer&)>;
    explicit LoopbackServer(Handler handler);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    uint16_t port() const { return port_; }
    // "http://127.0.0.1:<port>/" followed by the path.
    std::string url(std::string_view path = "") const;
    // "https://localhost:<port>/" followed by the path.
    std::string secure_url(std::string_view path = "") const;
    // Connections accepted so far, and the request each one sent.
    int connections() const;
    std::vector<std::string> requests() const;

  private:
    void serve();

    Handler handler_;
    int listener_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    int connections_ = 0;
    std::thread thread_;
};

// A complete answer: status line, the extra header lines, a blank line, the body.
std::string http_answer(std::string_view status, std::string_view headers, std::string_view body);

}  // namespace mirvo::test
