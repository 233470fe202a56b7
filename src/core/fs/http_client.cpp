// HttpRequest: one request a connection, the server's close ends the response. The
// request waits on the network in short slices and looks at its cancel word and at
// the program's quit request between them, so a silent server cannot hold it once
// either is set. "https://" runs the same exchange over TLS, the server's
// certificate and name checked by the host's TLS layer.
#include "fs/http_client.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "fs/http_response.h"
#include "host/host.h"
#include "mirvo/levels.h"
#include "mirvo/program.h"
#include "runtime/core_state.h"
#include "runtime/log.h"

namespace mirvo::fs {

namespace {

// Body bytes taken per receive.
constexpr size_t kBlockSize = 1023;

// What one request is asked to stop at, besides the server's close.
struct Stops {
    const int32_t* cancel;
    const http::RequestOptions& options;
};

// The cancel word and quit_requested are written by other threads.
bool cancelled(const Stops& stops) {
    if (stops.cancel != nullptr && __atomic_load_n(stops.cancel, __ATOMIC_ACQUIRE) == 1)
        return true;
    const ProgramInterface* program = runtime::program();
    if (program != nullptr && __atomic_load_n(&program->quit_requested, __ATOMIC_ACQUIRE) != 0)
        return true;
    return stops.options.stop && stops.options.stop();
}

std::string request_text(int32_t kind, const http::Url& url, const char* content_type,
                         const void* body, int32_t body_length) {
    static const char* const kMethods[] = {"POST ", "GET ", "HEAD "};
    std::string text;
    if (kind >= MV_HTTP_REQUEST_POST && kind <= MV_HTTP_REQUEST_HEAD) {
        text += kMethods[kind - MV_HTTP_REQUEST_POST];
        text += "/" + url.path + " HTTP/1.0\r\n";
        text += "Accept: */*\r\n";
        text += "User-Agent: Mozilla/4.0\r\n";
    }
    text += "Content-Length: " + std::to_string(body_length) + "\r\n";
    text += "Accept-Language: en-us\r\n";
    text += "Host: " + url.host_header + "\r\n";
    text += std::string("Content-Type: ") + content_type + "\r\n";
    text += "\r\n";
    if (body_length > 0)
        text.append(static_cast<const char*>(body), static_cast<size_t>(body_length));
    text += "\r\n";
    return text;
}

enum class Sent { Done, Cancelled, Failed };

Sent send_all(host::TcpConnection& connection, const std::string& text, const Stops& stops) {
    size_t offset = 0;
    while (offset < text.size()) {
        if (cancelled(stops)) return Sent::Cancelled;
        const host::IoResult result =
            connection.send(text.data() + offset, text.size() - offset, http::kWaitSliceMs);
        if (result.status == host::IoStatus::Failed || result.status == host::IoStatus::Closed)
            return Sent::Failed;
        offset += result.count;
    }
    return Sent::Done;
}

enum class Received { Done, Cancelled, Idle };

// Feeds the reader until the connection ends or the reader wants no more of the
// part it is in (the header, or with `whole` the body too).
Received receive(host::TcpConnection& connection, http::ResponseReader& reader, bool whole,
                 const Stops& stops) {
    using State = http::ResponseReader::State;
    uint8_t block[kBlockSize];
    uint64_t idle_ms = 0;
    for (;;) {
        const State state = reader.state();
        if (state == State::HeaderTooLarge || state == State::BodyFull) return Received::Done;
        if (state == State::Body && !whole) return Received::Done;
        if (cancelled(stops)) return Received::Cancelled;
        const host::IoResult result = connection.receive(block, sizeof block, http::kWaitSliceMs);
        if (result.status == host::IoStatus::Timeout) {
            // Counted in slices: each one waited at least its length.
            idle_ms += http::kWaitSliceMs;
            if (stops.options.idle_limit_ms != 0 && idle_ms >= stops.options.idle_limit_ms)
                return Received::Idle;
            continue;
        }
        idle_ms = 0;
        // A reset ends the response like a close: what came is what there is.
        if (result.status != host::IoStatus::Done) return Received::Done;
        reader.feed(block, result.count);
    }
}

// Hands `bytes` (a copy) to the record as its data, zero-terminated.
void give_text(HttpBuffer* buffer, const std::string& bytes) {
    auto* data = static_cast<uint8_t*>(std::malloc(bytes.size() + 1));
    if (data == nullptr) return;
    std::memcpy(data, bytes.c_str(), bytes.size() + 1);
    buffer->data = data;
    buffer->size = static_cast<int32_t>(bytes.size() + 1);
    buffer->total = buffer->size;
}

struct Outcome {
    int32_t result = MV_HTTP_FAILED;
    std::optional<std::string> redirect;  // set: the location to follow
};

// Takes the record's data away (a header kept for a redirect that is followed).
void clear(HttpBuffer* buffer) {
    if (buffer == nullptr) return;
    std::free(buffer->data);
    buffer->data = nullptr;
    buffer->size = 0;
    buffer->total = 0;
}

// The header the server sent, handed to the record (when there is one) with a result.
Outcome with_header(int32_t result, HttpBuffer* buffer, const std::string& header) {
    if (buffer != nullptr) give_text(buffer, header);
    return {result, {}};
}

host::ConnectResult connect(const http::Url& url, const Stops& stops) {
    return host::current().connect_tcp(
        url.host, url.port, [&stops] { return cancelled(stops); }, http::kWaitSliceMs);
}

// One request to one URL.
Outcome exchange(int32_t kind, const std::string& url_text, const char* content_type,
                 const void* body, int32_t body_length, HttpBuffer* buffer, const Stops& stops) {
    const std::optional<http::Url> url = http::split_url(url_text);
    if (!url) return {MV_HTTP_BAD_URL, {}};
    if (cancelled(stops)) return {MV_HTTP_CANCELLED, {}};

    if (!url->port_valid) {
        runtime::Log(MV_LEVEL_WARNING, "Connect to '%s' failed.\n", url->host.c_str());
        return {MV_HTTP_CONNECT_FAILED, {}};
    }
    host::ConnectResult connected = connect(*url, stops);
    switch (connected.status) {
        case host::ConnectStatus::Connected:
            break;
        case host::ConnectStatus::NoSocket:
            return {MV_HTTP_NO_SOCKET, {}};
        case host::ConnectStatus::HostNotFound:
            runtime::Log(MV_LEVEL_WARNING, "Unable to locate host '%s'\n", url->host.c_str());
            return {MV_HTTP_HOST_NOT_FOUND, {}};
        case host::ConnectStatus::Cancelled:
            return {MV_HTTP_CANCELLED, {}};
        case host::ConnectStatus::Failed:
            runtime::Log(MV_LEVEL_WARNING, "Connect to '%s' failed.\n", url->host.c_str());
            return {MV_HTTP_CONNECT_FAILED, {}};
    }
    if (url->secure) {
        host::TlsResult secured = host::current().start_tls(
            std::move(connected.connection), url->host, [&stops] { return cancelled(stops); },
            http::kWaitSliceMs);
        if (secured.status == host::TlsStatus::Cancelled) return {MV_HTTP_CANCELLED, {}};
        if (secured.status == host::TlsStatus::Refused) {
            runtime::Log(MV_LEVEL_WARNING, "Secure connection to '%s' failed: %s\n",
                         url->host.c_str(), secured.reason.c_str());
            return {MV_HTTP_TLS_FAILED, {}};
        }
        connected.connection = std::move(secured.connection);
    }
    host::TcpConnection& connection = *connected.connection;

    if (kind == MV_HTTP_REQUEST_HEAD)
        runtime::Popup(MV_LEVEL_WARNING,
                       "MV_HTTP_REQUEST_HEAD is not tested properly yet. Check that it works as "
                       "specified (see mirvo-interface)!\n");
    const Sent sent =
        send_all(connection, request_text(kind, *url, content_type, body, body_length), stops);
    if (sent == Sent::Cancelled) return {MV_HTTP_CANCELLED, {}};
    // A server may answer and close before it has read the whole request: read on.

    http::ResponseReader reader(stops.options.body_limit);
    const Received header_received = receive(connection, reader, false, stops);
    if (header_received == Received::Cancelled) return {MV_HTTP_CANCELLED, {}};
    const std::string& header = reader.header();
    if (header_received == Received::Idle) {
        runtime::Log(MV_LEVEL_WARNING, "No data from '%s' for %u ms; giving up.\n",
                     url_text.c_str(), stops.options.idle_limit_ms);
        return with_header(MV_HTTP_FAILED, buffer, header);
    }
    if (reader.state() == http::ResponseReader::State::HeaderTooLarge) {
        runtime::Log(MV_LEVEL_WARNING,
                     "HTTP header from '%s' passed %zu bytes without ending; giving up.\n",
                     url_text.c_str(), http::kHeaderLimit);
        return with_header(MV_HTTP_FAILED, buffer, header);
    }

    const http::HeaderFacts facts = http::read_header(header);
    if (facts.ok && facts.chunked) {
        // Chunk framing is never handed over as if it were the body.
        runtime::Log(MV_LEVEL_WARNING,
                     "HTTP answer from '%s' is chunked, which a request of this kind does not "
                     "take; giving up.\n",
                     url_text.c_str());
        return with_header(MV_HTTP_FAILED, buffer, header);
    }
    if (facts.ok) {
        if (buffer == nullptr) return {MV_HTTP_OK, {}};
        const Received body_received = receive(connection, reader, true, stops);
        if (body_received == Received::Cancelled) return {MV_HTTP_CANCELLED, {}};
        if (body_received == Received::Idle) {
            runtime::Log(MV_LEVEL_WARNING, "No data from '%s' for %u ms; giving up.\n",
                         url_text.c_str(), stops.options.idle_limit_ms);
            return with_header(MV_HTTP_FAILED, buffer, header);
        }
        if (reader.state() == http::ResponseReader::State::BodyFull) {
            if (reader.out_of_memory())
                runtime::Log(MV_LEVEL_WARNING,
                             "Out of memory after %zu bytes of the HTTP body from '%s'; giving "
                             "up.\n",
                             reader.body_size(), url_text.c_str());
            else
                runtime::Log(MV_LEVEL_WARNING,
                             "HTTP body from '%s' is larger than %zu bytes; giving up.\n",
                             url_text.c_str(), stops.options.body_limit);
            return with_header(MV_HTTP_FAILED, buffer, header);
        }
        const int32_t received = static_cast<int32_t>(reader.body_size());
        buffer->size = received;
        buffer->total = facts.announced_length.value_or(received);
        buffer->data = reader.release_body();
        if (buffer->data == nullptr) buffer->data = static_cast<uint8_t*>(std::calloc(1, 1));
        if (facts.announced_length && *facts.announced_length != received)
            runtime::Popup(MV_LEVEL_WARNING,
                           "Content length (%d bytes) doesn't match actually received bytes (%d "
                           "bytes).",
                           *facts.announced_length, received);
        return {MV_HTTP_OK, {}};
    }

    runtime::Log(MV_LEVEL_WARNING, "Unexpected HTTP header received: '%s'\n", header.c_str());
    if (facts.redirect) {
        if (!facts.location_usable) {
            runtime::Log(MV_LEVEL_WARNING, "Refusing the redirect: its location is not a URL.\n");
            return with_header(MV_HTTP_BAD_URL, buffer, header);
        }
        runtime::Log(MV_LEVEL_WARNING, "Forwarding to '%s'..\n", facts.location.c_str());
        Outcome outcome{MV_HTTP_FAILED, facts.location};
        if (buffer != nullptr) give_text(buffer, header);  // kept when the redirect is not followed
        return outcome;
    }
    return with_header(MV_HTTP_FAILED, buffer, header);
}

bool content_type_usable(const char* content_type) {
    for (const char* c = content_type; *c != 0; ++c)
        if (*c == '\r' || *c == '\n') return false;
    return true;
}

}  // namespace

int32_t HttpRequest(int32_t kind, const char* url, const char* content_type, const void* body,
                    int32_t body_length, HttpBuffer* buffer, const int32_t* cancel) {
    return http::request(kind, url, content_type, body, body_length, buffer, cancel, {});
}

namespace http {

int32_t request(int32_t kind, const char* url, const char* content_type, const void* body,
                int32_t body_length, HttpBuffer* buffer, const int32_t* cancel,
                const RequestOptions& options) {
    if (buffer != nullptr) {
        buffer->data = nullptr;
        buffer->size = 0;
        buffer->total = 0;
    }
    if (url == nullptr) return MV_HTTP_BAD_URL;
    if (content_type == nullptr) content_type = "application/octet-stream";
    // A line break in the type would end its header line and start one of its own.
    if (!content_type_usable(content_type)) return MV_HTTP_BAD_URL;
    // No body to send unless both the bytes and a positive length are there.
    if (body == nullptr || body_length < 0) body_length = 0;

    const Stops stops{cancel, options};
    std::string target = url;
    for (int redirects = 0;; ++redirects) {
        const Outcome outcome =
            exchange(kind, target, content_type, body, body_length, buffer, stops);
        if (!outcome.redirect) return outcome.result;
        // The header of a redirect that is not followed stays in the record.
        const std::optional<Url> next = split_url(*outcome.redirect);
        if (!next) return MV_HTTP_BAD_URL;
        if (!next->secure && split_url(target)->secure) {
            runtime::Log(MV_LEVEL_WARNING,
                         "Refusing the redirect from '%s' to '%s': it leaves https.\n",
                         target.c_str(), outcome.redirect->c_str());
            return MV_HTTP_FAILED;
        }
        if (redirects >= kRedirectLimit) {
            runtime::Log(MV_LEVEL_WARNING, "Too many HTTP redirects for '%s'; giving up.\n", url);
            return MV_HTTP_FAILED;  // the last header stays in the record
        }
        clear(buffer);
        target = *outcome.redirect;
    }
}

}  // namespace http

void InitHttpBuffer(HttpBuffer* buffer, int32_t size) {
    if (buffer == nullptr) return;
    buffer->data =
        size > 0 ? static_cast<uint8_t*>(std::calloc(static_cast<size_t>(size), 1)) : nullptr;
    if (buffer->data == nullptr) size = 0;
    buffer->reserved = 0;
    buffer->size = size > 0 ? size : 0;
    buffer->total = buffer->size;
}

void FreeHttpBuffer(HttpBuffer* buffer) {
    if (buffer == nullptr) return;
    std::free(buffer->data);
    buffer->data = nullptr;
    buffer->reserved = 0;
    buffer->size = 0;
    buffer->total = 0;
}

}  // namespace mirvo::fs
