// TLS client connections through OpenSSL, over the host's own non-blocking sockets so
// that every wait stays bounded by the caller: TLS 1.2 or newer, SNI, the server's
// certificate checked against the system's trust store and the host's name. The
// records go through a socket BIO of our own that sends with MSG_NOSIGNAL, so a
// peer that has gone cannot raise SIGPIPE.
#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <string>

#include "host/host.h"
#include "host/posix_connection.h"

namespace mirvo::host {

namespace {

// Per-connection data that the BIO callbacks reach through BIO_get_data.
struct SocketState {
    int fd;
    bool ended = false;  // the peer closed its end
};

// Would-block and EINTR set the retry flag, which makes SSL_get_error report WANT_WRITE instead of
// a failure. A vanished peer gives an error here, not SIGPIPE.
int socket_write(BIO* bio, const char* data, int length) {
    auto* state = static_cast<SocketState*>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    const ssize_t sent = ::send(state->fd, data, static_cast<size_t>(length), MSG_NOSIGNAL);
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        BIO_set_retry_write(bio);
    return static_cast<int>(sent);
}

// A would-block sets the retry-read flag so OpenSSL asks for WANT_READ. A zero return marks the
// end of the stream so that BIO_CTRL_EOF can report it.
int socket_read(BIO* bio, char* buffer, int length) {
    auto* state = static_cast<SocketState*>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    const ssize_t got = ::recv(state->fd, buffer, static_cast<size_t>(length), 0);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        BIO_set_retry_read(bio);
    if (got == 0) state->ended = true;
    return static_cast<int>(got);
}

// Flush succeeds because writes go straight to the socket with no buffering. EOF reports the ended
// flag, and every other control answers 0.
long socket_control(BIO* bio, int command, long, void*) {
    if (command == BIO_CTRL_FLUSH) return 1;
    if (command == BIO_CTRL_EOF) return static_cast<SocketState*>(BIO_get_data(bio))->ended;
    return 0;
}

// Marks the BIO initialised so OpenSSL allows I/O on it. Its data is attached later with
// BIO_set_data.
int socket_create(BIO* bio) {
    BIO_set_init(bio, 1);
    return 1;
}

// Built once; function-local static initialisation is thread-safe in C++11. The method is never
// freed, since every BIO created from it refers to it.
BIO_METHOD* socket_method() {
    static BIO_METHOD* method = [] {
        BIO_METHOD* made = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "mirvo socket");
        BIO_meth_set_write(made, socket_write);
        BIO_meth_set_read(made, socket_read);
        BIO_meth_set_ctrl(made, socket_control);
        BIO_meth_set_create(made, socket_create);
        return made;
    }();
    return method;
}

// One client context for as long as SSL_CERT_FILE and SSL_CERT_DIR stay as they
// were; a change (a test adding its CA) makes a new one.
std::mutex g_context_mutex;
SSL_CTX* g_context = nullptr;
std::string g_context_key;

// An unset variable yields a single NUL character, so it differs from a variable set to empty and
// the two give different keys. For example, FILE=/x/ca.pem with DIR unset gives "/x/ca.pem\n\0".
std::string environment_value(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string(1, '\0') : std::string(value);
}

// A reference the caller frees, or null.
SSL_CTX* client_context() {
    // Replacing the context drops only the global's reference, so connections created earlier keep
    // theirs. The default verify paths read the two variables at creation time, which is why they
    // form the key. Partial writes let SSL_write return less than asked; moving write buffers let
    // a retried write pass a different address.
    const std::string key =
        environment_value("SSL_CERT_FILE") + '\n' + environment_value("SSL_CERT_DIR");
    std::lock_guard lock(g_context_mutex);
    if (g_context == nullptr || key != g_context_key) {
        SSL_CTX* context = SSL_CTX_new(TLS_client_method());
        if (context == nullptr) return nullptr;
        SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
        SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
        SSL_CTX_set_default_verify_paths(context);
        SSL_CTX_set_mode(context,
                         SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
        if (g_context != nullptr) SSL_CTX_free(g_context);
        g_context = context;
        g_context_key = key;
    }
    SSL_CTX_up_ref(g_context);
    return g_context;
}

// Sixteen bytes is room for an IPv6 address; IPv4 uses four of them.
bool is_address(const std::string& host) {
    unsigned char bytes[16];
    return inet_pton(AF_INET, host.c_str(), bytes) == 1 ||
           inet_pton(AF_INET6, host.c_str(), bytes) == 1;
}

// Why the handshake failed, in the library's words.
std::string refusal_reason(SSL* ssl) {
    // A certificate verification error is reported first. Otherwise the newest entry in the error
    // queue, cleared before each SSL_connect, is used. The fixed text covers an end with nothing
    // recorded.
    const long verified = SSL_get_verify_result(ssl);
    if (verified != X509_V_OK) return X509_verify_cert_error_string(verified);
    const unsigned long error = ERR_peek_last_error();
    if (error != 0) {
        const char* reason = ERR_reason_error_string(error);
        if (reason != nullptr) return reason;
    }
    return "the connection ended during the handshake";
}

enum class Step { Again, Done, Failed };

// After an operation asked for WANT_READ or WANT_WRITE: waits for the socket.
Step wait_for(int fd, int error, uint32_t wait_ms) {
    // Maps OpenSSL's need onto poll events. Any other error, such as a protocol or system failure,
    // cannot be waited out and fails.
    short events = 0;
    if (error == SSL_ERROR_WANT_READ)
        events = POLLIN;
    else if (error == SSL_ERROR_WANT_WRITE)
        events = POLLOUT;
    else
        return Step::Failed;
    const IoStatus ready = wait_for_socket(fd, events, wait_ms);
    if (ready == IoStatus::Failed) return Step::Failed;
    return ready == IoStatus::Done ? Step::Done : Step::Again;
}

class TlsConnection : public TcpConnection {
  public:
    // Takes ownership of ssl and state. socket_ is kept only so its destructor closes fd after the
    // SSL is freed.
    TlsConnection(std::unique_ptr<TcpConnection> socket, int fd, SSL* ssl, SocketState* state)
        : socket_(std::move(socket)), fd_(fd), ssl_(ssl), state_(state) {}
    // SSL_free also frees the BIO, whose callbacks read state_, so state_ is deleted only after
    // it.
    ~TlsConnection() override {
        SSL_shutdown(ssl_);  // one try: a close_notify if the socket takes it now
        SSL_free(ssl_);
        delete state_;
    }
    TlsConnection(const TlsConnection&) = delete;
    TlsConnection& operator=(const TlsConnection&) = delete;

    IoResult send(const void* data, size_t length, uint32_t wait_ms) override {
        if (length == 0) return {IoStatus::Done, 0};
        // SSL_write takes an int, so larger lengths are clamped. Partial writes are enabled, so
        // the returned count can be smaller.
        const int count = length > INT_MAX ? INT_MAX : static_cast<int>(length);
        return transfer([&] { return SSL_write(ssl_, data, count); }, wait_ms);
    }

    IoResult receive(void* buffer, size_t length, uint32_t wait_ms) override {
        if (length == 0) return {IoStatus::Done, 0};
        const int count = length > INT_MAX ? INT_MAX : static_cast<int>(length);
        return transfer([&] { return SSL_read(ssl_, buffer, count); }, wait_ms);
    }

  private:
    // Tries the operation, and once more after waiting when the socket was not ready.
    template <typename Operation>
    IoResult transfer(const Operation& operation, uint32_t wait_ms) {
        // At most two tries with one wait between them. For example, SSL_read wants to read, poll
        // sees data within wait_ms, and the second SSL_read returns 300, giving Done 300. If the
        // second try still wants I/O, such as a partly arrived record, the result is Timeout and
        // the caller calls again.
        for (int attempt = 0; attempt < 2; ++attempt) {
            // Clearing the queue makes SSL_get_error reflect only this call.
            ERR_clear_error();
            const int moved = operation();
            if (moved > 0) return {IoStatus::Done, static_cast<size_t>(moved)};
            const int error = SSL_get_error(ssl_, moved);
            // The peer sent close_notify, an orderly end of the TLS stream.
            if (error == SSL_ERROR_ZERO_RETURN) return {IoStatus::Closed, 0};
            if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)
                return {IoStatus::Failed, 0};
            if (attempt == 1) break;
            const Step step = wait_for(fd_, error, wait_ms);
            if (step == Step::Failed) return {IoStatus::Failed, 0};
            if (step == Step::Again) return {IoStatus::Timeout, 0};
        }
        return {IoStatus::Timeout, 0};
    }

    std::unique_ptr<TcpConnection> socket_;  // closes the socket after the TLS state is gone
    int fd_;
    SSL* ssl_;
    SocketState* state_;
};

}  // namespace

TlsResult Host::start_tls(std::unique_ptr<TcpConnection> connection, const std::string& host_name,
                          const std::function<bool()>& cancelled, uint32_t wait_ms) {
    // The handshake needs the raw descriptor, so only PosixConnection can carry TLS.
    auto* posix = dynamic_cast<PosixConnection*>(connection.get());
    if (posix == nullptr) return {TlsStatus::Refused, nullptr, "not a socket connection"};
    SSL_CTX* context = client_context();
    if (context == nullptr) return {TlsStatus::Refused, nullptr, "no TLS context"};
    SSL* ssl = SSL_new(context);
    // SSL_new took its own reference, so the one from client_context is released here.
    SSL_CTX_free(context);  // the connection holds its own reference
    if (ssl == nullptr) return {TlsStatus::Refused, nullptr, "no TLS connection state"};
    const int fd = posix->fd();
    auto* state = new SocketState{fd};
    BIO* bio = BIO_new(socket_method());
    if (bio == nullptr) {
        SSL_free(ssl);
        delete state;
        return {TlsStatus::Refused, nullptr, "no TLS socket"};
    }
    BIO_set_data(bio, state);
    // One BIO serves both directions; the SSL now owns it and frees it in SSL_free.
    SSL_set_bio(ssl, bio, bio);
    // Wildcards must cover a whole label, so a partial pattern like "w*" in a certificate name is
    // not accepted.
    SSL_set_hostflags(ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    // A literal address is matched against the certificate's IP entries, and no SNI is sent for
    // it. A name is used for both SNI and hostname verification.
    if (is_address(host_name)) {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host_name.c_str());
    } else {
        SSL_set_tlsext_host_name(ssl, host_name.c_str());
        SSL_set1_host(ssl, host_name.c_str());
    }

    TlsResult result{TlsStatus::Refused, nullptr, {}};
    // Each pass asks cancelled first. A wait that times out loops again and a ready socket retries
    // SSL_connect, so only cancelled or a failure ends a stalled handshake.
    for (;;) {
        if (cancelled && cancelled()) {
            result.status = TlsStatus::Cancelled;
            break;
        }
        ERR_clear_error();
        const int done = SSL_connect(ssl);
        if (done == 1) {
            result.status = TlsStatus::Ready;
            result.connection =
                std::make_unique<TlsConnection>(std::move(connection), fd, ssl, state);
            return result;
        }
        // Failed here means SSL_connect reported an error other than WANT_READ or WANT_WRITE, such
        // as a rejected certificate or protocol error.
        const Step step = wait_for(fd, SSL_get_error(ssl, done), wait_ms);
        if (step == Step::Failed) {
            result.reason = refusal_reason(ssl);
            break;
        }
    }
    // SSL_free releases the BIO before state is deleted. The TCP connection is dropped on return,
    // closing the socket.
    SSL_free(ssl);
    delete state;
    return result;
}

}  // namespace mirvo::host
