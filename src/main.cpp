#include <iostream>

#include "protocol/brain_loop.h"
#include "protocol/settings.h"

#if !defined(_WIN32)
#include <csignal>
#endif

int main() {
#if !defined(_WIN32)
    // A manager that closes its end early must see a clean exit, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    std::ios::sync_with_stdio(false);
    quintet::snapshot_baseline();
    static quintet::BrainLoop loop;
    quintet::run_brain_loop(loop, std::cin, std::cout);
    return 0;
}
