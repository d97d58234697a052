// The page's analysis module: the solver and the review as one exported function, for the
// page's analysis worker (analysis_worker.js). The answer stays valid until the next call.
#include <emscripten/emscripten.h>

#include <string>

#include "analysis.h"

extern "C" EMSCRIPTEN_KEEPALIVE const char* quintet_analyse(const char* message) {
    static std::string answer;
    answer = quintet::web::analyse(message);
    return answer.c_str();
}

int main() { return 0; }
