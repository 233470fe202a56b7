/* HTTP requests: the response record HttpRequest fills, the request kinds and the
   result codes. */
#ifndef MIRVO_HTTP_H
#define MIRVO_HTTP_H

#include "records.h"
#include "types.h"

MV_BEGIN_DECLS

/* Request kinds. */
#define MV_HTTP_REQUEST_POST 1
#define MV_HTTP_REQUEST_GET 2
#define MV_HTTP_REQUEST_HEAD 3

/* Results of HttpRequest. */
#define MV_HTTP_OK 200
#define MV_HTTP_BAD_URL (-1)        /* the URL (or a redirect's location) is not "http://" or
                                       "https://", or the content type holds a line break */
#define MV_HTTP_NO_SOCKET (-2)      /* no socket could be created */
#define MV_HTTP_FAILED (-3)         /* another status without usable redirect, too many
                                       redirects, a redirect from https to http, or a body
                                       that could not be taken whole */
#define MV_HTTP_CANCELLED (-4)      /* the cancel word was 1 or the program asked to quit */
#define MV_HTTP_HOST_NOT_FOUND (-5) /* the host name did not resolve */
#define MV_HTTP_CONNECT_FAILED (-6) /* no address of the host accepted the connection */
#define MV_HTTP_TLS_FAILED (-7)     /* https: the TLS handshake failed or the server's
                                       certificate was refused (the reason is logged) */

/* The response record the caller provides. data is owned by the record and freed
   with FreeHttpBuffer; it holds the body (after a non-200 answer the header text),
   followed by a zero byte. */
struct HttpBuffer {
    uint8_t* data;
    int32_t reserved; /* 0, never read */
    int32_t size;     /* bytes in data */
    int32_t total;    /* the length the server announced, else the received size */
};

MV_STATIC_ASSERT(offsetof(HttpBuffer, data) == 0, "HttpBuffer.data");
MV_STATIC_ASSERT(offsetof(HttpBuffer, reserved) < offsetof(HttpBuffer, size), "HttpBuffer order");
MV_STATIC_ASSERT(offsetof(HttpBuffer, size) + 4 == offsetof(HttpBuffer, total), "HttpBuffer order");

#if MV_LAYOUT_32
MV_STATIC_ASSERT(sizeof(HttpBuffer) == 16, "HttpBuffer is 16 bytes");
MV_STATIC_ASSERT(offsetof(HttpBuffer, reserved) == 4, "HttpBuffer.reserved");
MV_STATIC_ASSERT(offsetof(HttpBuffer, size) == 8, "HttpBuffer.size");
MV_STATIC_ASSERT(offsetof(HttpBuffer, total) == 12, "HttpBuffer.total");
#endif

MV_END_DECLS

#endif
