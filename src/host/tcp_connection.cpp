// TCP connections over POSIX sockets, shared by every host: name resolution with
// getaddrinfo (IPv4 and IPv6), non-blocking connects and transfers whose waits the
// caller bounds, and no SIGPIPE when the peer has gone.
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "host/host.h"
#include "host/posix_connection.h"

namespace mirvo::host {

// poll takes an int, so larger waits are clamped; 0xFFFFFFFF ms becomes INT_MAX. poll also returns
// ready on POLLERR or POLLHUP even when they were not requested, which is why an error can surface
// as Done. EINTR counts as Timeout so the caller simply retries.
IoStatus wait_for_socket(int fd, short events, uint32_t wait_ms) {
    pollfd entry{fd, events, 0};
    const int timeout = wait_ms > INT_MAX ? INT_MAX : static_cast<int>(wait_ms);
    const int ready = ::poll(&entry, 1, timeout);
    if (ready > 0) return IoStatus::Done;
    if (ready == 0 || errno == EINTR) return IoStatus::Timeout;
    return IoStatus::Failed;
}

PosixConnection::~PosixConnection() {
    ::close(fd_);
}

// A zero length returns Done without touching the socket. A single send may take only part of the
// data, and the count says how much. MSG_NOSIGNAL turns a vanished peer into an error instead of
// SIGPIPE, and a zero-byte send counts as Failed.
IoResult PosixConnection::send(const void* data, size_t length, uint32_t wait_ms) {
    if (length == 0) return {IoStatus::Done, 0};
    const IoStatus ready = wait_for_socket(fd_, POLLOUT, wait_ms);
    if (ready != IoStatus::Done) return {ready, 0};
    const ssize_t sent = ::send(fd_, data, length, MSG_NOSIGNAL);
    if (sent > 0) return {IoStatus::Done, static_cast<size_t>(sent)};
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return {IoStatus::Timeout, 0};
    return {IoStatus::Failed, 0};
}

// recv returning 0 means the peer shut down in an orderly way, reported as Closed. A would-block
// after poll said ready is reported as Timeout so the caller tries again.
IoResult PosixConnection::receive(void* buffer, size_t length, uint32_t wait_ms) {
    if (length == 0) return {IoStatus::Done, 0};
    const IoStatus ready = wait_for_socket(fd_, POLLIN, wait_ms);
    if (ready != IoStatus::Done) return {ready, 0};
    const ssize_t got = ::recv(fd_, buffer, length, 0);
    if (got > 0) return {IoStatus::Done, static_cast<size_t>(got)};
    if (got == 0) return {IoStatus::Closed, 0};
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return {IoStatus::Timeout, 0};
    return {IoStatus::Failed, 0};
}

namespace {

enum class Attempt { Connected, Refused, Cancelled };

// Connects a non-blocking socket, asking `cancelled` between waits.
Attempt connect_socket(int fd, const addrinfo& address, const std::function<bool()>& cancelled,
                       uint32_t wait_ms) {
    // A non-blocking connect normally fails with EINPROGRESS, and EINTR also leaves the attempt
    // running. Both cases are then waited on.
    if (::connect(fd, address.ai_addr, address.ai_addrlen) == 0) return Attempt::Connected;
    if (errno != EINPROGRESS && errno != EINTR) return Attempt::Refused;
    const int timeout = wait_ms > INT_MAX ? INT_MAX : static_cast<int>(wait_ms);
    // Each poll waits at most wait_ms. A poll timeout or EINTR goes back to asking cancelled, so
    // the wait ends only when the connect resolves or the caller cancels.
    for (;;) {
        if (cancelled && cancelled()) return Attempt::Cancelled;
        pollfd entry{fd, POLLOUT, 0};
        const int ready = ::poll(&entry, 1, timeout);
        if (ready < 0 && errno != EINTR) return Attempt::Refused;
        if (ready <= 0) continue;
        // Writability alone does not mean success; SO_ERROR holds the connect's outcome, and any
        // pending error counts as Refused.
        int error = 0;
        socklen_t size = sizeof error;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
            return Attempt::Refused;
        return Attempt::Connected;
    }
}

// One lookup shared by the thread that runs it and the caller that waits for it;
// whichever is last frees the addresses.
struct Lookup {
    std::mutex mutex;
    std::condition_variable answered;
    // Set by the lookup thread once its answer is stored.
    bool done = false;
    // Set by a waiter that gave up, telling the thread to free its own result.
    bool abandoned = false;
    int error = 0;
    addrinfo* addresses = nullptr;
};

enum class Looked { Found, NotFound, Cancelled };

// getaddrinfo blocks with no timeout, so it runs on a detached thread. The thread captures
// everything by value, so it does not depend on this frame, and the shared_ptr keeps Lookup alive
// until both sides are done.
Looked look_up(const NameLookup& lookup_function, const std::string& host,
               const std::string& service, const std::function<bool()>& cancelled, uint32_t wait_ms,
               addrinfo** addresses) {
    auto lookup = std::make_shared<Lookup>();
    try {
        std::thread([lookup, lookup_function, host, service] {
            addrinfo hints{};
            hints.ai_family = AF_UNSPEC;
            hints.ai_socktype = SOCK_STREAM;
            hints.ai_protocol = IPPROTO_TCP;
            // The service is always a decimal port, so no service-name lookup is done.
            hints.ai_flags = AI_NUMERICSERV;
            addrinfo* found = nullptr;
            const int error = lookup_function(host.c_str(), service.c_str(), &hints, &found);
            std::lock_guard lock(lookup->mutex);
            if (lookup->abandoned) {
                if (error == 0 && found != nullptr) ::freeaddrinfo(found);
                return;
            }
            lookup->error = error;
            lookup->addresses = error == 0 ? found : nullptr;
            lookup->done = true;
            lookup->answered.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        // If no thread can be started, the outcome is NotFound.
        return Looked::NotFound;  // no thread to look up on
    }
    std::unique_lock lock(lookup->mutex);
    for (;;) {
        // Waits in slices of wait_ms and asks cancelled between slices with the lock released. If
        // the answer arrives during that check, it is used rather than abandoned.
        if (lookup->answered.wait_for(lock, std::chrono::milliseconds(wait_ms),
                                      [&] { return lookup->done; }))
            break;
        lock.unlock();
        const bool stop = cancelled && cancelled();
        lock.lock();
        if (stop && !lookup->done) {
            lookup->abandoned = true;
            return Looked::Cancelled;
        }
    }
    // On success, ownership of the list passes to the caller, which must free it with
    // freeaddrinfo.
    if (lookup->error != 0 || lookup->addresses == nullptr) return Looked::NotFound;
    *addresses = lookup->addresses;
    return Looked::Found;
}

}  // namespace

NameLookup Host::name_lookup() {
    return [](const char* name, const char* service, const addrinfo* hints, addrinfo** result) {
        return ::getaddrinfo(name, service, hints, result);
    };
}

ConnectResult Host::connect_tcp(const std::string& host, uint16_t port,
                                const std::function<bool()>& cancelled, uint32_t wait_ms) {
    // An empty host fails at once, without starting a lookup.
    if (host.empty()) return {ConnectStatus::HostNotFound, nullptr};
    addrinfo* addresses = nullptr;
    switch (look_up(name_lookup(), host, std::to_string(port), cancelled, wait_ms, &addresses)) {
        case Looked::Found:
            break;
        case Looked::NotFound:
            return {ConnectStatus::HostNotFound, nullptr};
        case Looked::Cancelled:
            return {ConnectStatus::Cancelled, nullptr};
    }

    // NoSocket remains only if every socket() call fails.
    ConnectResult result{ConnectStatus::NoSocket, nullptr};
    // Addresses are tried in getaddrinfo's order, each with its own connect wait.
    for (const addrinfo* address = addresses; address != nullptr; address = address->ai_next) {
        const int fd =
            ::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                     address->ai_protocol);
        if (fd < 0) continue;  // this address family is not available; try the next
        const Attempt attempt = connect_socket(fd, *address, cancelled, wait_ms);
        if (attempt == Attempt::Connected) {
            const int on = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            result = {ConnectStatus::Connected, std::make_unique<PosixConnection>(fd)};
            break;
        }
        ::close(fd);
        // The status of the most recent failed address is kept. Cancellation stops the remaining
        // addresses from being tried.
        result.status =
            attempt == Attempt::Cancelled ? ConnectStatus::Cancelled : ConnectStatus::Failed;
        if (attempt == Attempt::Cancelled) break;
    }
    ::freeaddrinfo(addresses);
    return result;
}

}  // namespace mirvo::host
