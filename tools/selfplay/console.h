#pragma once
// Whole lines to standard output or error from any thread: the game lines of the main thread
// and the engines' standard error from the threads that play the games never mix mid-line.
#include <iostream>
#include <mutex>
#include <string>

namespace quintet::selfplay {

inline std::mutex& console_mutex() {
    static std::mutex mutex;
    return mutex;
}

inline void say_line(std::ostream& out, const std::string& line) {
    const std::lock_guard<std::mutex> lock(console_mutex());
    out << line << '\n' << std::flush;
}

}  // namespace quintet::selfplay
