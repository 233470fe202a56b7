// The loopback test server: a listening socket on 127.0.0.1, polled so that the
// server notices within a few milliseconds that the test is over.
#include "loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>
#include <openssl/ssl.h>

#include <csignal>
#include <cstdlib>

namespace mirvo::test {

namespace {

using Clock = std::chrono::steady_clock;

// Waits at most `ms` for `events`; true when ready.
bool ready(int fd, short events, int ms) {
    // poll counts error and hang-up flags as ready, so a closed or broken socket also returns
    // true. A timeout or a poll failure returns false.
    pollfd entry{fd, events, 0};
    return ::poll(&entry, 1, ms) > 0;
}

// Looks for "Content-Length: " in exactly that case, with one space; 16 is that text's length. A
// missing, zero, negative or non-numeric value gives 0. "Content-Length: 3" gives 3.
size_t announced_length(const std::string& header) {
    const size_t at = header.find("Content-Length: ");
    if (at == std::string::npos) return 0;
    const long value = std::strtol(header.c_str() + at + 16, nullptr, 10);
    return value > 0 ? static_cast<size_t>(value) : 0;
}

}  // namespace

Peer::~Peer() {
    if (ssl_ != nullptr) {
        SSL_shutdown(ssl_);
        SSL_free(ssl_);
    }
}

// The socket is made non-blocking so SSL_accept returns WANT_READ or WANT_WRITE instead of
// blocking. Each such return waits up to 10 ms for the socket and tries again. Any other error
// ends the loop. On failure ssl_ is freed and set to null, so later calls use the plain socket and
// the destructor frees nothing twice.
bool Peer::start_tls(SSL_CTX* context) {
    // OpenSSL writes to the socket with write(): a client that has gone must not
    // end the test with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    ssl_ = SSL_new(context);
    SSL_set_fd(ssl_, fd_);
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    while (Clock::now() < deadline) {
        const int done = SSL_accept(ssl_);
        if (done == 1) return true;
        const int error = SSL_get_error(ssl_, done);
        if (error == SSL_ERROR_WANT_READ)
            ready(fd_, POLLIN, 10);
        else if (error == SSL_ERROR_WANT_WRITE)
            ready(fd_, POLLOUT, 10);
        else
            break;
    }
    SSL_free(ssl_);
    ssl_ = nullptr;
    return false;
}

// On the plain path it polls first, then calls recv; both an orderly close and a recv error give
// 0. On the TLS path SSL_read goes first, because TLS may already hold decrypted bytes that poll
// cannot see. WANT_READ waits up to ms and returns -1 so the caller tries again. Any other TLS
// error counts as closed.
long Peer::receive_some(char* block, size_t size, int ms) {
    if (ssl_ == nullptr) {
        if (!ready(fd_, POLLIN, ms)) return -1;
        const ssize_t got = ::recv(fd_, block, size, 0);
        return got > 0 ? got : 0;
    }
    const int got = SSL_read(ssl_, block, static_cast<int>(size));
    if (got > 0) return got;
    if (SSL_get_error(ssl_, got) == SSL_ERROR_WANT_READ) {
        ready(fd_, POLLIN, ms);
        return -1;
    }
    return 0;
}

// Reads until the deadline, a close, or the expected length. Once the blank line appears, that
// length is the header end plus 4, plus the announced Content-Length, plus 2. A blank line at
// index 40 with a length of 3 gives 40 + 4 + 3 + 2 = 49 bytes.
std::string Peer::read_request() {
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    std::string bytes;
    size_t wanted = std::string::npos;
    char block[4096];
    while (Clock::now() < deadline && (wanted == std::string::npos || bytes.size() < wanted)) {
        const long got = receive_some(block, sizeof block, 10);
        // -1 means nothing came within 10 ms, and the loop checks the deadline again.
        if (got < 0) continue;
        if (got == 0) break;
        bytes.append(block, static_cast<size_t>(got));
        const size_t end = bytes.find("\r\n\r\n");
        if (wanted == std::string::npos && end != std::string::npos)
            wanted = end + 4 + announced_length(bytes.substr(0, end)) + 2;
    }
    request_ = bytes;
    return bytes;
}

// Keeps writing until every byte has gone or 5 s have passed; each partial write removes only its
// own prefix. Plain sockets use MSG_NOSIGNAL, and the TLS path relies on start_tls having ignored
// SIGPIPE. A TLS WANT_WRITE is retried; any other failure returns false.
bool Peer::send(std::string_view bytes) {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!bytes.empty() && Clock::now() < deadline) {
        if (!ready(fd_, POLLOUT, 10)) continue;
        ssize_t sent = 0;
        if (ssl_ != nullptr) {
            sent = SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size()));
            if (sent <= 0 && SSL_get_error(ssl_, static_cast<int>(sent)) == SSL_ERROR_WANT_WRITE)
                continue;
        } else {
            sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        }
        if (sent <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(sent));
    }
    return bytes.empty();
}

// Any data that arrives is thrown away and the wait continues. Only receive_some's 0, a close or
// an error, returns true.
bool Peer::wait_for_close(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    char block[4096];
    while (Clock::now() < deadline) {
        if (receive_some(block, sizeof block, 10) == 0) return true;
    }
    return false;
}

void Peer::reset() {
    // SO_LINGER switched on with a zero timeout makes the later close() in serve drop the
    // connection with a reset.
    linger off{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &off, sizeof off);
}

LoopbackServer::LoopbackServer(Handler handler) : handler_(std::move(handler)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) std::abort();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;  // any free port
    socklen_t size = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        std::abort();
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

// serve sees stopping_ within its 10 ms poll. The thread is joined before the listener is closed,
// so serve never polls a closed descriptor. A handler still running finishes first, held only by
// its own time limits.
LoopbackServer::~LoopbackServer() {
    stopping_ = true;
    thread_.join();
    ::close(listener_);
}

std::string LoopbackServer::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + std::string(path);
}

std::string LoopbackServer::secure_url(std::string_view path) const {
    return "https://localhost:" + std::to_string(port_) + "/" + std::string(path);
}

int LoopbackServer::connections() const {
    std::lock_guard lock(mutex_);
    return connections_;
}

std::vector<std::string> LoopbackServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

// Serves one connection at a time: the next accept comes only after the handler has returned and
// the descriptor is closed. The connection is counted before the handler runs. Its request is
// recorded afterwards, and is empty when the handler never called read_request.
void LoopbackServer::serve() {
    while (!stopping_) {
        if (!ready(listener_, POLLIN, 10)) continue;
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        {
            std::lock_guard lock(mutex_);
            ++connections_;
        }
        {
            // The peer ends its TLS state before the socket is closed.
            Peer peer(fd);
            handler_(peer);
            std::lock_guard lock(mutex_);
            requests_.push_back(peer.request());
        }
        ::close(fd);
    }
}

// Builds an HTTP/1.0 answer. Each header line must already end in "\r\n", and no Content-Length is
// added. http_answer("200 OK", "", "x") gives "HTTP/1.0 200 OK\r\n\r\nx".
std::string http_answer(std::string_view status, std::string_view headers, std::string_view body) {
    std::string answer = "HTTP/1.0 " + std::string(status) + "\r\n" + std::string(headers);
    answer += "\r\n";
    answer += body;
    return answer;
}

}  // namespace mirvo::test
