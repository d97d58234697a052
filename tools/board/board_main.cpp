// quintet-board: play against the engine, or watch two engines play, in a browser. Serves
// its embedded page and a small JSON API on the loopback address and drives engine
// processes over the protocol; the engines are only those named on its command line.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "board_api.h"

namespace {

using namespace quintet::board;

constexpr int DefaultPort = 8035;
constexpr int PortsTried = 20;  // 8035 and the next ones when it is taken

const char Usage[] =
    "usage: quintet-board [--port N] [--host ADDR] [--engine PATH]... [-h|--help]\n"
    "  Serves a board to play five-in-a-row in the browser against an engine, or to watch two\n"
    "  engines play, and prints the address to open.\n"
    "  --port N       the port (default 8035, or the next free one when it is taken; 0: any free port)\n"
    "  --host ADDR    the address to listen on (default 127.0.0.1); another than a loopback address\n"
    "                 lets other machines drive the board and start engines here\n"
    "  --engine PATH  an engine executable the page may start (repeat for several); default:\n"
    "                 the pbrain-quintet in the folder of this program\n"
    "  --grace-ms N   for tests: end a game whose page has not polled for N ms (default 180000)\n";

struct Options {
    int port = -1;  // -1: the default, with the next ones when taken
    std::string host = "127.0.0.1";
    std::vector<std::string> engines;
    int grace_ms = 180000;
};

bool parse_int(const char* text, int low, int high, int& value) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < low || v > high) return false;
    value = static_cast<int>(v);
    return true;
}

// 0 to go on, else the exit status.
int parse_options(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool has_value = i + 1 < argc;
        if (a == "-h" || a == "--help") {
            std::fputs(Usage, stdout);
            return -1;
        } else if (a == "--port" && has_value) {
            if (!parse_int(argv[++i], 0, 65535, options.port)) {
                std::fprintf(stderr, "quintet-board: --port needs 0 to 65535, not %s\n", argv[i]);
                return 2;
            }
        } else if (a == "--host" && has_value) {
            options.host = argv[++i];
        } else if (a == "--engine" && has_value) {
            options.engines.push_back(argv[++i]);
        } else if (a == "--grace-ms" && has_value) {
            if (!parse_int(argv[++i], 100, INT_MAX, options.grace_ms)) {
                std::fprintf(stderr, "quintet-board: --grace-ms needs a number of at least 100, not %s\n", argv[i]);
                return 2;
            }
        } else {
            std::fprintf(stderr, "quintet-board: unknown or incomplete option %s\n%s", a.c_str(), Usage);
            return 2;
        }
    }
    return 0;
}

std::string own_folder() {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    std::string text(path, static_cast<size_t>(n));
    const size_t slash = text.rfind('/');
    return slash == std::string::npos ? "." : text.substr(0, slash);
}

bool executable_file(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string file_name(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool loopback(const std::string& host) { return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0; }

std::string url_host(const std::string& host) {
    if (host == "0.0.0.0") return "127.0.0.1";
    if (host == "::") return "[::1]";
    return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

void to_reply(const HttpReply& reply, httplib::Response& res) {
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers) res.set_header(name, value);
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("X-Frame-Options", "DENY");
    res.set_header("Content-Security-Policy",
                   "default-src 'self'; img-src 'self' data: blob:; object-src 'none'; frame-ancestors 'none'");
    res.set_content(reply.body, reply.content_type);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (const int status = parse_options(argc, argv, options); status != 0) return status < 0 ? 0 : status;
    if (options.engines.empty()) options.engines.push_back(own_folder() + "/pbrain-quintet");

    Registry registry;
    registry.config.grace_ms = options.grace_ms;
    for (const std::string& path : options.engines) {
        if (!executable_file(path)) {
            std::fprintf(stderr, "quintet-board: the engine %s is not an executable file\n", path.c_str());
            return 2;
        }
        std::string name = about_name(path);
        if (name.empty()) name = file_name(path);
        for (const EngineInfo& e : registry.config.engines)
            if (e.name == name) name += " (" + std::to_string(registry.config.engines.size() + 1) + ")";
        registry.config.engines.push_back(EngineInfo{path, name});
    }

    // SIGINT and SIGTERM stop the server from a thread of their own; every other thread
    // starts with them blocked.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    httplib::Server server;
    server.new_task_queue = [] { return new httplib::ThreadPool(16); };
    // SO_REUSEADDR only: the library's default adds SO_REUSEPORT, which would let a second
    // board listen on a port already taken instead of moving on to the next one.
    server.set_socket_options([](socket_t sock) {
        const int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server.set_payload_max_length(MaxBodyBytes + 1);
    server.set_keep_alive_timeout(2);
    server.set_read_timeout(10);
    server.set_write_timeout(10);

    int port = options.port;
    bool bound = false;
    if (options.port == 0) {
        port = server.bind_to_any_port(options.host);
        bound = port > 0;
    } else if (options.port > 0) {
        bound = server.bind_to_port(options.host, options.port);
    } else {
        for (port = DefaultPort; port < DefaultPort + PortsTried && !bound; ++port)
            bound = server.bind_to_port(options.host, port);
        --port;
    }
    if (!bound) {
        std::fprintf(stderr, "quintet-board: cannot listen on %s port %s\n", options.host.c_str(),
                     options.port >= 0 ? std::to_string(options.port).c_str() : "8035 to 8054");
        return 1;
    }
    const std::vector<std::string> hosts = served_hosts(options.host, port);
    // Every path and method goes to handle_request (the body is read by then).
    const httplib::Server::Handler handler = [&](const httplib::Request& req, httplib::Response& res) {
        HttpRequest request{req.method, req.path, {}, req.get_header_value("Host"), req.get_header_value("Origin"),
                            req.body};
        for (const auto& [key, value] : req.params) request.query.emplace(key, value);
        to_reply(handle_request(registry, hosts, request), res);
    };
    server.Get(".*", handler).Post(".*", handler).Put(".*", handler).Patch(".*", handler);
    server.Delete(".*", handler).Options(".*", handler);
    // What the library answers by itself (a body over the limit, a malformed request) as JSON too.
    server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        const std::string text = res.status == 413 ? "the request body is over 64 KiB" : "bad request";
        res.set_content("{\"error\":\"" + text + "\"}", "application/json");
        return httplib::Server::HandlerResponse::Handled;
    }));

    start_registry(registry);
    std::thread signal_thread([&] {
        int signal = 0;
        sigwait(&stop_signals, &signal);
        server.stop();
    });

    if (!loopback(options.host))
        std::fprintf(stderr,
                     "quintet-board: warning: listening on %s, not a loopback address: other machines can reach "
                     "this board and make it start engines here\n",
                     options.host.c_str());
    for (size_t i = 0; i < registry.config.engines.size(); ++i)
        std::printf("quintet-board: engine %zu: %s (%s)\n", i, registry.config.engines[i].name.c_str(),
                    registry.config.engines[i].path.c_str());
    std::printf("quintet-board: open http://%s:%d/\n", url_host(options.host).c_str(), port);
    std::fflush(stdout);

    const bool listened = server.listen_after_bind();
    stop_registry(registry);
    // The signal thread may still wait: wake it so that it can be joined.
    if (!listened || server.is_running()) server.stop();
    pthread_kill(signal_thread.native_handle(), SIGTERM);
    signal_thread.join();
    std::printf("quintet-board: stopped\n");
    return listened ? 0 : 1;
}
