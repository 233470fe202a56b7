// A connected non-blocking POSIX socket as a TcpConnection; the TLS layer runs its
// records over the same socket.
#pragma once

#include <poll.h>

#include <cstddef>
#include <cstdint>

#include "host/host.h"

namespace mirvo::host {

// Done when the socket is ready for `events` (or has an error or hang-up to report,
// which the following call then reads); Timeout when wait_ms passed first.
IoStatus wait_for_socket(int fd, short events, uint32_t wait_ms);

class PosixConnection : public TcpConnection {
  public:
    explicit PosixConnection(int fd) : fd_(fd) {}
    ~PosixConnection() override;
    PosixConnection(const PosixConnection&) = delete;
    PosixConnection& operator=(const PosixConnection&) = delete;

    IoResult send(const void* data, size_t length, uint32_t wait_ms) override;
    IoResult receive(void* buffer, size_t length, uint32_t wait_ms) override;

    int fd() const { return fd_; }

  private:
    int fd_;
};

}  // namespace mirvo::host
