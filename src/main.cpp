#include <iostream>

#include "protocol/brain_loop.h"
#include "protocol/settings.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#else
#include <csignal>
#endif

int main() {
#if !defined(_WIN32)
    // A manager that closes its end early must see a clean exit, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
#else
    // A text-mode stdin would end the input at a Ctrl-Z byte; read the bytes as they
    // come, as on every other system (the loop itself accepts CR LF line ends).
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    std::ios::sync_with_stdio(false);
    quintet::snapshot_baseline();
    static quintet::BrainLoop loop;
    quintet::run_brain_loop(loop, std::cin, std::cout);
    return 0;
}
