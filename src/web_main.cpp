// The engine's entry point in the browser edition: a WebAssembly module whose worker
// passes it protocol text with quintet_feed; the replies leave through standard output,
// which the module hands on line by line as they are written (also while it searches).
#include <emscripten/emscripten.h>

#include <iostream>

#include "protocol/settings.h"
#include "web_session.h"

namespace {

quintet::web::Session& session() {
    static quintet::web::Session s;
    return s;
}

}  // namespace

int main() {
    // The module stays alive after main returns; the worker calls quintet_feed from then on.
    quintet::snapshot_baseline();
    session();
    return 0;
}

// Runs the commands whose input is complete; 1 while the engine runs, 0 once END was read.
extern "C" EMSCRIPTEN_KEEPALIVE int quintet_feed(const char* text) {
    return quintet::web::feed(session(), text, std::cout) ? 1 : 0;
}
