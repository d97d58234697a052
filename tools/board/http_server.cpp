/*
 * Serves HTTP/1.1 with asynchronous handlers on one io_context, so one thread has to run run_http:
 * connection state has no locks, and a slow HttpHandler holds up every connection. accept_next
 * makes a Connection, which goes through read_request, read_header, read_body if there is a body,
 * handle and reply, then back to read_request or on to close_gracefully. The pending handlers own
 * the connection through shared pointers, while the server's map holds weak ones. A single timer
 * per connection bounds whichever phase it is in.
 */
#include "http_server.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>

namespace quintet::board {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {

// After a refusal the connection is closed, but first what the client still sends is read
// and dropped for a moment, so that closing does not reset the connection before the
// client has read the reply.
constexpr int DrainMs = 1000;
// 8 MiB: a client that sends quickly is cut off by this before the time is up.
constexpr size_t DrainBytes = 8u << 20;

struct Connection;

}  // namespace

struct HttpServer {
    // The open connections by age; a connection removes itself when it goes. Declared
    // first, so that it outlives the handlers that the io_context destroys with itself.
    std::map<uint64_t, std::weak_ptr<Connection>> open;
    asio::io_context io{1};
    tcp::acceptor acceptor{io};
    HttpLimits limits;
    HttpHandler handler;
    // Numbers are handed out in order of acceptance, which is what sorts `open` by age.
    uint64_t next_serial = 0;
    // Connections whose socket is open. A closed one stays in `open` until its last handler
    // has run, and must not count against the cap meanwhile.
    size_t live = 0;
};

namespace {

// Reading lasts from the request's first byte until reply is called, so it covers the handler's
// run too. Closing makes reply and fail_read do nothing, so late completions cannot start new
// work.
enum class Phase { Idle, Reading, Writing, Closing };

struct Connection : std::enable_shared_from_this<Connection> {
    HttpServer& server;
    tcp::socket socket;
    asio::steady_timer timer;
    uint64_t serial;
    Phase phase = Phase::Idle;
    beast::flat_buffer buffer;
    // A parser serves one message only, so read_request makes a new one for each request.
    std::optional<http::request_parser<http::string_body>> parser;
    // A member, because the asynchronous write refers to it until it completes.
    http::response<http::string_body> response;
    int requests = 0;
    bool timed_out = false;
    size_t drained = 0;
    char scratch[16 * 1024];

    Connection(HttpServer& s, tcp::socket sock, uint64_t id)
        : server(s),
          socket(std::move(sock)),
          timer(s.io),
          serial(id),
          buffer(s.limits.header_bytes + s.limits.body_bytes + 16 * 1024) {}
    ~Connection() {
        // close_now has already lowered the count for a socket it closed, so only one still open
        // is counted off here.
        if (socket.is_open()) --server.live;
        server.open.erase(serial);
    }
};

using Ptr = std::shared_ptr<Connection>;

void read_request(const Ptr& c);
void reply(const Ptr& c, HttpReply r, bool close, bool head = false);

// May be called repeatedly, by the timer, a failed read and make_room alike: the is_open test lets
// only the first call lower `live`.
void close_now(const Ptr& c) {
    c->phase = Phase::Closing;
    error_code ignored;
    c->timer.cancel();
    if (!c->socket.is_open()) return;
    c->socket.shutdown(tcp::socket::shutdown_both, ignored);
    c->socket.close(ignored);
    --c->server.live;
}

// The timer's one job at a time: on expiry, `on_expiry` unless the timer was set again.
template <typename F>
void arm(const Ptr& c, int ms, F on_expiry) {
    // Setting a new expiry cancels a wait still pending, which then completes with an error and
    // does nothing. Arming for the next phase is thus all it takes to end the last one's limit.
    c->timer.expires_after(std::chrono::milliseconds(ms));
    c->timer.async_wait([c, on_expiry](const error_code& ec) {
        if (!ec) on_expiry(c);
    });
}

HttpReply error_reply(int status, const std::string& text) {
    HttpReply r;
    r.status = status;
    r.body = nlohmann::json{{"error", text}}.dump();
    return r;
}

// Reads and drops what the client still sends, then closes.
void drain(const Ptr& c) {
    c->socket.async_read_some(asio::buffer(c->scratch), [c](const error_code& ec, size_t n) {
        c->drained += n;
        // With 16 KiB per read, 512 full reads come to exactly 8 MiB and the next one passes the
        // limit. The client closing its side arrives as an error and ends the loop as well.
        if (ec || c->drained > DrainBytes || c->phase != Phase::Closing) return close_now(c);
        drain(c);
    });
}

void close_gracefully(const Ptr& c) {
    c->phase = Phase::Closing;
    error_code ignored;
    // Ends only the sending side: the client sees that the reply is complete, while its own data
    // can still be read.
    c->socket.shutdown(tcp::socket::shutdown_send, ignored);
    arm(c, DrainMs, close_now);
    drain(c);
}

// The refusal for a read that failed, or nothing when the client just went away.
std::optional<HttpReply> read_failure(const Ptr& c, const error_code& ec) {
    const HttpLimits& limits = c->server.limits;
    const bool started = c->parser->got_some() || c->buffer.size() > 0;
    // Tested first, because the timer cancels the read and the resulting operation_aborted would
    // otherwise pass below for a client that went away.
    if (c->timed_out) {
        if (!started) return std::nullopt;
        return error_reply(408, "the request did not arrive within " + std::to_string(limits.request_ms / 1000) + " s");
    }
    if (ec == http::error::header_limit) {
        // A request line that alone fills the limit is a long URL.
        const std::string_view seen(static_cast<const char*>(c->buffer.data().data()), c->buffer.size());
        if (seen.find("\r\n") == std::string_view::npos)
            return error_reply(414, "the request's address is over " + std::to_string(limits.header_bytes) + " bytes");
        return error_reply(431, "the request's header is over " + std::to_string(limits.header_bytes) + " bytes");
    }
    if (ec == http::error::body_limit || ec == http::error::buffer_overflow)
        return error_reply(413, "the request body is over " + std::to_string(limits.body_bytes / 1024) + " KiB");
    if (ec == http::error::end_of_stream || ec == asio::error::eof || ec == asio::error::connection_reset ||
        ec == asio::error::operation_aborted || !started)
        return std::nullopt;
    return error_reply(400, "a malformed request");
}

void fail_read(const Ptr& c, const error_code& ec) {
    // close_now makes a pending read fail, and that failure lands here with nothing left to
    // answer.
    if (c->phase == Phase::Closing) return;
    if (std::optional<HttpReply> r = read_failure(c, ec)) return reply(c, std::move(*r), true);
    close_now(c);
}

std::string header_text(const http::request<http::string_body>& req, http::field f) {
    const auto it = req.find(f);
    return it == req.end() ? std::string() : std::string(it->value());
}

int hex_value(char h) {
    if (h >= '0' && h <= '9') return h - '0';
    if (h >= 'a' && h <= 'f') return h - 'a' + 10;
    if (h >= 'A' && h <= 'F') return h - 'A' + 10;
    return -1;
}

// A query parameter with %XX and '+' decoded.
std::string decoded(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // Both digits must be there and be hexadecimal, or the '%' is kept as it is: "%41" gives 4
        // * 16 + 1 = 65, 'A', while "%4" and "100%" stay unchanged.
        if (s[i] == '%' && i + 2 < s.size() && hex_value(s[i + 1]) >= 0 && hex_value(s[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2])));
            i += 2;
        } else {
            out.push_back(s[i] == '+' ? ' ' : s[i]);
        }
    }
    return out;
}

// The path is passed on undecoded; only the names and values of the query are decoded.
HttpRequest to_request(const http::request<http::string_body>& req) {
    HttpRequest r;
    r.method = std::string(req.method_string());
    const std::string_view target(req.target().data(), req.target().size());
    const size_t q = target.find('?');
    r.path = std::string(target.substr(0, q));
    if (q != std::string_view::npos) {
        std::string_view query = target.substr(q + 1);
        while (!query.empty()) {
            // find gives npos for the last pair, which min turns into the rest of the text.
            // "a=1&b" yields "a=1", drops 4 characters, then yields "b" with an empty value.
            const size_t amp = std::min(query.find('&'), query.size());
            const std::string_view pair = query.substr(0, amp);
            const size_t eq = pair.find('=');
            if (!pair.empty())
                r.query.emplace(decoded(pair.substr(0, eq)),
                                eq == std::string_view::npos ? std::string() : decoded(pair.substr(eq + 1)));
            query.remove_prefix(std::min(amp + 1, query.size()));
        }
    }
    r.host = header_text(req, http::field::host);
    r.origin = header_text(req, http::field::origin);
    r.content_type = header_text(req, http::field::content_type);
    r.cookie = header_text(req, http::field::cookie);
    const auto token = req.find("X-Quintet-Token");
    if (token != req.end()) r.token = std::string(token->value());
    r.body = req.body();
    return r;
}

// Header checks the parser does not make: the number of fields, one Host.
std::optional<HttpReply> header_refusal(const Ptr& c) {
    const auto& req = c->parser->get();
    size_t fields = 0, hosts = 0;
    for (const auto& f : req) {
        ++fields;
        if (f.name() == http::field::host) ++hosts;
    }
    if (fields > c->server.limits.header_lines)
        return error_reply(431,
                           "the request has over " + std::to_string(c->server.limits.header_lines) + " header lines");
    if (hosts > 1) return error_reply(400, "the request names more than one Host");
    return std::nullopt;
}

void handle(const Ptr& c) {
    const auto& req = c->parser->get();
    HttpReply r;
    // An exception let through here would leave io.run and stop the service for everyone, so it
    // becomes a 500 for this request alone.
    try {
        r = c->server.handler(to_request(req));
    } catch (const std::exception& e) {
        r = error_reply(500, std::string("internal error: ") + e.what());
    }
    // The count is raised before it is compared, so with a limit of 100 the reply to the 100th
    // request is the one that closes.
    const bool close = !req.keep_alive() || ++c->requests >= c->server.limits.requests_per_connection;
    reply(c, std::move(r), close, req.method() == http::verb::head);
}

// Does not set the timer again: header and body share the request_ms begun in read_header.
void read_body(const Ptr& c) {
    http::async_read(c->socket, c->buffer, *c->parser, [c](const error_code& ec, size_t) {
        if (ec) return fail_read(c, ec);
        handle(c);
    });
}

void read_header(const Ptr& c) {
    c->phase = Phase::Reading;
    c->timed_out = false;
    // Cancels the read instead of closing the socket, so that fail_read can still send a 408 over
    // it.
    arm(c, c->server.limits.request_ms, [](const Ptr& conn) {
        conn->timed_out = true;
        error_code ignored;
        conn->socket.cancel(ignored);
    });
    http::async_read_header(c->socket, c->buffer, *c->parser, [c](const error_code& ec, size_t) {
        if (ec) return fail_read(c, ec);
        // Refused before any of the body is waited for; the reply then closes the connection,
        // since an unread body could not be told from a next request.
        if (std::optional<HttpReply> r = header_refusal(c)) return reply(c, std::move(*r), true);
        if (c->parser->is_done()) return handle(c);
        // A client that waits for leave to send its body gets it at once.
        const auto& req = c->parser->get();
        if (beast::iequals(header_text(req, http::field::expect), "100-continue")) {
            // Static, because the write goes on after this handler has returned; the size leaves
            // out the terminating zero.
            static const char Continue[] = "HTTP/1.1 100 Continue\r\n\r\n";
            asio::async_write(c->socket, asio::buffer(Continue, sizeof Continue - 1), [c](const error_code& e, size_t) {
                if (e) return close_now(c);
                read_body(c);
            });
            return;
        }
        read_body(c);
    });
}

// Waits for the next request's first byte (it may be here already), then reads it.
void read_request(const Ptr& c) {
    c->parser.emplace();
    c->parser->header_limit(static_cast<uint32_t>(c->server.limits.header_bytes));
    c->parser->body_limit(c->server.limits.body_bytes);
    // The last read may have taken in the start of the next request. The socket would not report
    // those bytes again, so waiting on it could idle out a request that is already here.
    if (c->buffer.size() > 0) return read_header(c);
    c->phase = Phase::Idle;
    arm(c, c->server.limits.idle_ms, close_now);
    // Waits without reading, so a connection between requests stays Idle and falls under idle_ms
    // instead of request_ms. A client that closed also wakes this, and read_header then finds the
    // end of the stream.
    c->socket.async_wait(tcp::socket::wait_read, [c](const error_code& ec) {
        if (ec || c->phase != Phase::Idle) return close_now(c);
        read_header(c);
    });
}

// A HEAD request gets the header of the reply its GET would get.
void reply(const Ptr& c, HttpReply r, bool close, bool head) {
    if (c->phase == Phase::Closing) return;
    c->phase = Phase::Writing;
    auto& res = c->response;
    // Clears the fields and body of the connection's previous reply.
    res = {};
    res.version(11);
    res.result(static_cast<unsigned>(r.status));
    // set replaces a field of the same name, so the last of two equal names is sent, and the
    // content type below wins over one given here.
    for (const auto& [name, value] : r.headers) res.set(name, value);
    res.set(http::field::content_type, r.content_type);
    res.set("X-Content-Type-Options", "nosniff");
    // Must come before the body is moved away, and counts the full body even for HEAD, where none
    // is sent.
    res.content_length(r.body.size());
    if (!head) res.body() = std::move(r.body);
    res.keep_alive(!close);
    // Takes over from the request's timer, so a client that does not read its reply is dropped
    // after write_ms.
    arm(c, c->server.limits.write_ms, close_now);
    http::async_write(c->socket, res, [c, close](const error_code& ec, size_t) {
        if (ec) return close_now(c);
        if (close) return close_gracefully(c);
        read_request(c);
    });
}

// Makes room for one more connection: closes the longest-waiting idle one, else the
// longest-waiting unfinished request. False when every connection is busy replying.
bool make_room(HttpServer& server) {
    // Connections in Closing go first: they already have their reply and are only being drained.
    // Within a phase the map's order picks the one accepted earliest.
    for (const Phase wanted : {Phase::Closing, Phase::Idle, Phase::Reading}) {
        for (auto& [serial, weak] : server.open) {
            const Ptr c = weak.lock();
            if (c && c->phase == wanted && c->socket.is_open()) {
                close_now(c);
                // Returning at once matters: letting go of `c` may destroy the connection, whose
                // destructor erases the very entry the loop stands on.
                return true;
            }
        }
    }
    return false;
}

void accept_next(HttpServer& server) {
    server.acceptor.async_accept([&server](const error_code& ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted || !server.acceptor.is_open()) return;
        if (!ec) {
            // When no room can be made the new socket is closed without a reply, and accepting
            // goes on.
            if (server.live >= server.limits.connections && !make_room(server)) {
                error_code ignored;
                socket.close(ignored);
            } else {
                const uint64_t serial = server.next_serial++;
                auto c = std::make_shared<Connection>(server, std::move(socket), serial);
                server.open.emplace(serial, c);
                ++server.live;
                // From here the handlers it starts keep the connection alive; the local pointer
                // goes at the end of this block.
                read_request(c);
            }
        }
        // Also reached after a failed accept, so one error does not stop the server from
        // listening.
        accept_next(server);
    });
}

}  // namespace

void HttpServerDeleter::operator()(HttpServer* server) const { delete server; }

HttpServerPtr listen_http(const std::string& host, int port, const HttpLimits& limits, HttpHandler handler,
                          std::string& error) {
    HttpServerPtr server(new HttpServer);
    server->limits = limits;
    server->handler = std::move(handler);
    error_code ec;
    // make_address reads numeric addresses only and looks up no names, hence the special case for
    // localhost.
    const asio::ip::address address = asio::ip::make_address(host == "localhost" ? "127.0.0.1" : host, ec);
    if (ec) {
        error = "not an IP address: " + host;
        return nullptr;
    }
    const tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
    auto& acceptor = server->acceptor;
    // SO_REUSEADDR only (no SO_REUSEPORT): a second board must not share a port that is taken.
    if (acceptor.open(endpoint.protocol(), ec) || acceptor.set_option(tcp::acceptor::reuse_address(true), ec) ||
        acceptor.bind(endpoint, ec) || acceptor.listen(asio::socket_base::max_listen_connections, ec)) {
        // The chain above stops at the first step that fails, so `ec` still holds that step's
        // error.
        error = ec.message();
        return nullptr;
    }
    // Only queues the first accept: clients that connect before run_http is called wait in the
    // system's backlog.
    accept_next(*server);
    return server;
}

// Tells the port really bound, which differs from the one asked for when that was 0; -1 once the
// acceptor is closed.
int http_port(const HttpServer& server) {
    error_code ec;
    const tcp::endpoint e = server.acceptor.local_endpoint(ec);
    return ec ? -1 : e.port();
}

// Blocks the calling thread until stop_http's work has run, since an accept is pending until then.
void run_http(HttpServer& server) { server.io.run(); }

void stop_http(HttpServer& server) {
    // Posted so that it runs on the loop's thread: stop_http may be called from another one, and
    // connections must not be touched from there.
    asio::post(server.io, [&server] {
        error_code ignored;
        server.acceptor.close(ignored);
        // Strong pointers are gathered first, because a connection destroyed during the walk would
        // erase itself from `open` and break the iteration.
        std::vector<Ptr> all;
        for (auto& [serial, weak] : server.open)
            if (Ptr c = weak.lock()) all.push_back(std::move(c));
        for (const Ptr& c : all) close_now(c);
        // The loop ends without running the handlers just cancelled; they are destroyed with the
        // io_context, and their connections with them.
        server.io.stop();
    });
}

}  // namespace quintet::board
