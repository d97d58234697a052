// quintet-board: play against the engine, or watch two engines play, in a browser. Serves
// its embedded page and a small JSON API on the loopback address and drives engine
// processes over the protocol; the engines are only those named on its command line.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "board_api.h"
#include "http_server.h"
#include "solve_request.h"
#include "tool_options.h"

namespace {

using namespace quintet::board;

constexpr int DefaultPort = 8035;
constexpr int PortsTried = 20;  // 8035 and the next ones when it is taken

// Holds the command line as parsed, with each initial value standing when its option is not given.
// The port of -1 cannot be typed, since the check on --port accepts 0 to 65535, so it marks an
// absent option.
struct Options {
    int port = -1;  // -1: the default, with the next ones when taken
    std::string host = "127.0.0.1";
    std::vector<std::string> engines;
    int grace_ms = 180000;
    // Much shorter than grace_ms, because here the page has said that it is going, while a page
    // that merely stops polling may still come back.
    int leave_grace_ms = 10000;
    bool token = false;
    // Empty means search for the tool and "none" means go without. Once main has resolved it,
    // empty means that there is no review tool.
    std::string review;
};

// The folder is taken from the running executable, not from argv[0] or the working directory, so
// the tools beside it are found wherever it is started from. Callers append "/name":
// /opt/q/quintet-board gives "/opt/q", and a program in the root folder gives "", which still
// makes a right path.
std::string own_folder() {
    char path[PATH_MAX];
    // readlink writes no terminating zero, so the text is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    std::string text(path, static_cast<size_t>(n));
    const size_t slash = text.rfind('/');
    return slash == std::string::npos ? "." : text.substr(0, slash);
}

// The regular-file test is needed because a directory usually has execute permission too and would
// pass access() alone.
bool executable_file(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string file_name(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Decides whether the token is compulsory: any host this does not recognise, the wildcards
// included, is treated as reachable from other machines.
bool loopback(const std::string& host) { return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0; }
bool wildcard(const std::string& host) { return host == "0.0.0.0" || host == "::"; }

// The machine's own addresses, for a board listening on all of them (loopback left out).
std::vector<std::string> own_addresses(bool with_ipv6) {
    std::vector<std::string> addresses;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return addresses;
    for (const ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
        // An interface without an address is listed with a null ifa_addr, so this test must come
        // before the family is read.
        if (a->ifa_addr == nullptr || (a->ifa_flags & IFF_LOOPBACK) != 0) continue;
        char text[INET6_ADDRSTRLEN] = {};
        if (a->ifa_addr->sa_family == AF_INET) {
            ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof text);
        } else if (with_ipv6 && a->ifa_addr->sa_family == AF_INET6) {
            const auto* in6 = reinterpret_cast<const sockaddr_in6*>(a->ifa_addr);
            // A link-local address works only together with an interface scope, which the bare
            // text would lack.
            if (IN6_IS_ADDR_LINKLOCAL(&in6->sin6_addr)) continue;
            ::inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
        } else {
            continue;
        }
        addresses.emplace_back(text);
    }
    ::freeifaddrs(list);
    return addresses;
}

std::string url_host(const std::string& host) { return host.find(':') != std::string::npos ? "[" + host + "]" : host; }

}  // namespace

// The order matters: the configuration is complete before the registry starts, the signals are
// blocked before any thread here is created, and the hosts and token are set before requests are
// served. Returns 2 for an unusable engine or review path, 1 when no port can be opened and 0
// after a normal stop.
int main(int argc, char** argv) {
    Options options;
    CLI::App app{"", "quintet-board"};
    quintet::tool_options::describe(
        app, "usage: quintet-board [options]",
        "Serves a board to play five-in-a-row in the browser against an engine, or to watch two engines play,\n"
        "and prints the address to open. Stop it with Ctrl-C.");
    using quintet::tool_options::whole_number;
    app.add_option("--port", options.port,
                   "the port (default 8035, or the next free one when it is taken; 0: any free port)")
        ->check(whole_number(0, 65535))
        ->type_name("N");
    app.add_option("--host", options.host,
                   "the address to listen on (default 127.0.0.1). Another than a loopback address lets other "
                   "machines use the board and start engines here: every request must then carry the access "
                   "token of the address it prints")
        ->type_name("ADDR");
    // Each --engine takes one path, and repeated ones add up in the order given, which becomes the
    // engine's index in the registry.
    app.add_option("--engine", options.engines,
                   "an engine executable the page may start (repeat for several; default: the pbrain-quintet in "
                   "the folder of this program)")
        ->type_name("PATH")
        ->take_all()
        ->expected(1);
    app.add_flag("--token", options.token, "ask for the access token on a loopback address too");
    app.add_option("--review", options.review,
                   "the review tool the Review button runs (default: tools/review or review in the folder of this "
                   "program; \"none\": no Review button)")
        ->type_name("PATH");
    app.add_option("--grace-ms", options.grace_ms, "for tests: end a game whose page has not polled for N ms")
        ->check(whole_number(100, INT_MAX))
        ->type_name("N")
        ->default_val(180000);
    app.add_option("--leave-grace-ms", options.leave_grace_ms,
                   "for tests: end a game N ms after its page said it was going, unless it comes back")
        ->check(whole_number(100, INT_MAX))
        ->type_name("N")
        ->default_val(10000);
    // A negative status means go on; any other is the exit code of a command line that ends the
    // program here.
    if (const int status = quintet::tool_options::parse(app, argc, argv); status >= 0) return status;
    if (options.engines.empty()) options.engines.push_back(own_folder() + "/pbrain-quintet");

    Registry registry;
    registry.config.grace_ms = options.grace_ms;
    // Three cases: with no option the two usual places are tried in order, and finding neither is
    // no error; "none" turns reviews off; a path that was named must be usable, or the board does
    // not start.
    if (options.review.empty()) {
        for (const char* name : {"/tools/review", "/review"})
            if (executable_file(own_folder() + name)) {
                options.review = own_folder() + name;
                break;
            }
    } else if (options.review == "none") {
        options.review.clear();
    } else if (!executable_file(options.review)) {
        std::fprintf(stderr, "quintet-board: the review tool %s is not an executable file\n", options.review.c_str());
        return 2;
    }
    registry.config.review_path = options.review;
    // A review is a few worker processes: half the cores, so that games go on meanwhile.
    registry.config.review_jobs = std::max(1, static_cast<int>(std::thread::hardware_concurrency() / 2));
    registry.config.leave_grace_ms = options.leave_grace_ms;
    for (const std::string& path : options.engines) {
        if (!executable_file(path)) {
            std::fprintf(stderr, "quintet-board: the engine %s is not an executable file\n", path.c_str());
            return 2;
        }
        // This runs the engine briefly to ask its name, so startup can take some seconds for an
        // engine that does not answer.
        std::string name = about_name(path);
        if (name.empty()) name = file_name(path);
        // Keeps the names apart on the page. When a second engine also calls itself "quintet 1.1",
        // one is already listed, so it becomes "quintet 1.1 (2)".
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
    // A new thread inherits the mask of its creator, so this must precede every thread started
    // below. Otherwise a signal could be delivered to one of them and end the process without the
    // orderly stop.
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    // Still empty when the handler is made. The handler captures it by reference and so sees the
    // hosts and token filled in later, once the port is known.
    BoardAccess access;
    const HttpHandler handler = [&](const HttpRequest& request) {
        HttpReply reply = handle_request(registry, access, request);
        // Added here and not in handle_request, so that refusals carry these headers as well as
        // successful replies.
        reply.headers.emplace_back("X-Frame-Options", "DENY");
        reply.headers.emplace_back(
            "Content-Security-Policy",
            "default-src 'self'; img-src 'self' data: blob:; object-src 'none'; frame-ancestors 'none'");
        return reply;
    };
    HttpServerPtr server;
    std::string error;
    // A port that was asked for is tried once, with no fallback to another; 0 also comes here and
    // lets the system choose.
    if (options.port >= 0) {
        server = listen_http(options.host, options.port, HttpLimits{}, handler, error);
    } else {
        // Tries 8035 up to 8054 and stops at the first that opens.
        for (int port = DefaultPort; port < DefaultPort + PortsTried && !server; ++port)
            server = listen_http(options.host, port, HttpLimits{}, handler, error);
    }
    if (!server) {
        std::fprintf(stderr, "quintet-board: cannot listen on %s port %s: %s\n", options.host.c_str(),
                     options.port >= 0 ? std::to_string(options.port).c_str() : "8035 to 8054", error.c_str());
        return 1;
    }
    // Read back from the server, because options.port may be -1 or 0 and the Host check, the
    // cookie name and the printed address need the real number.
    const int port = http_port(*server);
    const bool remote = !loopback(options.host);
    const std::vector<std::string> addresses =
        wildcard(options.host) ? own_addresses(options.host == "::") : std::vector<std::string>{};
    access.hosts = served_hosts(options.host, port, addresses);
    if (remote || options.token) {
        access.token = new_access_token();
        // Browsers share cookies between ports of one host, so the port in the name keeps two
        // boards on a machine from overwriting each other's token.
        access.cookie_name = "quintet_board_" + std::to_string(port);
    }

    start_registry(registry);
    // sigwait takes the blocked signal as an ordinary return, so stop_http runs in normal thread
    // context and not under the limits of a signal handler. Its effect is that run_http below
    // returns.
    std::thread signal_thread([&] {
        int signal = 0;
        sigwait(&stop_signals, &signal);
        stop_http(*server);
    });

    if (remote)
        std::fprintf(stderr,
                     "quintet-board: warning: listening on %s, not a loopback address: other machines can reach "
                     "this board; with its access token they can make it start engines here\n",
                     options.host.c_str());
    for (size_t i = 0; i < registry.config.engines.size(); ++i)
        std::printf("quintet-board: engine %zu: %s (%s)\n", i, registry.config.engines[i].name.c_str(),
                    registry.config.engines[i].path.c_str());
    if (!registry.config.review_path.empty())
        std::printf("quintet-board: review: %s\n", registry.config.review_path.c_str());
    const std::string query = access.token.empty() ? "" : "?token=" + access.token;
    // A wildcard is an address to listen on, not one to open, so the machine's own addresses are
    // printed in its place.
    std::vector<std::string> shown = wildcard(options.host) ? addresses : std::vector<std::string>{options.host};
    if (shown.empty()) shown.push_back("127.0.0.1");
    std::printf("quintet-board: open http://%s:%d/%s\n", url_host(shown.front()).c_str(), port, query.c_str());
    for (size_t i = 1; i < shown.size(); ++i)
        std::printf("quintet-board: or   http://%s:%d/%s\n", url_host(shown[i]).c_str(), port, query.c_str());
    // Output to a pipe or file is buffered, and run_http blocks, so without this a program that
    // started the board would not see the address.
    std::fflush(stdout);

    run_http(*server);
    stop_registry(registry);
    stop_solves();  // the solves still running end with the board, their solver programs too
    // The signal thread still waits when the server stopped by itself: wake it to join it.
    pthread_kill(signal_thread.native_handle(), SIGTERM);
    // The join must come before main returns: the thread uses the server and the signal set by
    // reference, and destroying a joinable std::thread ends the program.
    signal_thread.join();
    std::printf("quintet-board: stopped\n");
    return 0;
}
