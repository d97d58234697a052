#pragma once
// The board's HTTP/1.1 server: one thread, asynchronous, with every connection bounded
// whatever its framing. A request's header (its request line included) may hold so many
// bytes and so many lines, its body so many bytes however it is sent (with a length or
// chunked, counted as it is read), and the whole request must arrive within a few seconds
// of its first byte; a kept-alive connection that sends nothing is closed soon; and at most
// so many connections are open at once, the longest-waiting idle or unfinished one making
// room for a new one. A request over a limit gets its 4xx at once and the connection is
// closed; only a whole request reaches the handler.
#include <functional>
#include <memory>
#include <string>

#include "board_api.h"

namespace quintet::board {

struct HttpLimits {
    size_t header_bytes = 8 * 1024;    // the request line and the header fields (431, or 414 for the line)
    size_t header_lines = 100;         // header fields (431)
    size_t body_bytes = MaxBodyBytes;  // 413
    int request_ms = 5000;             // from a request's first byte to its last (408)
    int idle_ms = 5000;                // a connection waits this long for its next request
    int write_ms = 10000;              // for the reply to be taken
    size_t connections = 128;          // open at once
    int requests_per_connection = 1000;
};

using HttpHandler = std::function<HttpReply(const HttpRequest&)>;

struct HttpServer;
struct HttpServerDeleter {
    void operator()(HttpServer* server) const;
};
using HttpServerPtr = std::unique_ptr<HttpServer, HttpServerDeleter>;

// Listens on host:port (port 0: any free port); null, with a reason, when it cannot.
HttpServerPtr listen_http(const std::string& host, int port, const HttpLimits& limits, HttpHandler handler,
                          std::string& error);
int http_port(const HttpServer& server);
// Serves on the calling thread until stop_http is called.
void run_http(HttpServer& server);
// From any thread: closes the listener and every connection, and makes run_http return.
void stop_http(HttpServer& server);

}  // namespace quintet::board
