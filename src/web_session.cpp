#include "web_session.h"

#include <algorithm>
#include <sstream>
#include <streambuf>

namespace quintet::web {
namespace {

// A command's output on its way to `to`, less the first `skip` bytes: those were
// passed on by an earlier run of the same command that ran out of input. (A stream buffer
// is the standard library's one way to see output as it is written, so that the page gets
// a search's lines while it runs.)
class ResumedOutput : public std::streambuf {
public:
    ResumedOutput(std::streambuf* to, size_t skip) : to_(to), skip_(skip) {}
    size_t written() const { return written_; }

protected:
    int_type overflow(int_type ch) override {
        if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
        const char c = traits_type::to_char_type(ch);
        return xsputn(&c, 1) == 1 ? ch : traits_type::eof();
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        written_ += static_cast<size_t>(n);
        std::streamsize skipped = 0;
        if (skip_ > 0) {
            skipped = static_cast<std::streamsize>(std::min(skip_, static_cast<size_t>(n)));
            skip_ -= static_cast<size_t>(skipped);
        }
        if (skipped < n && to_->sputn(s + skipped, n - skipped) != n - skipped) return skipped;
        return n;
    }
    int sync() override { return to_->pubsync(); }

private:
    std::streambuf* to_;
    size_t skip_;
    size_t written_ = 0;
};

}  // namespace

// Only whole lines go to the loop, so a word or number is never cut at the end of the
// input, and a dropped rest of a line always finds its line end. A command that runs out
// of input is run again from its first word when more comes: until then it has only read
// (a finished BOARD block's stones placed first come out the same again), and the one
// output it can have made, the ERROR lines of a BOARD block's refused stones, is made
// again byte for byte and not passed on twice.
bool feed(Session& session, std::string_view text, std::ostream& out) {
    if (session.ended) return false;
    session.input.append(text);
    const size_t last_line_end = session.input.rfind('\n');
    if (last_line_end == std::string::npos) return true;
    std::istringstream in(session.input.substr(0, last_line_end + 1));
    std::streamoff run_to = 0;  // the end of the last command run to its end
    for (;;) {
        ResumedOutput output(out.rdbuf(), session.sent);
        std::ostream command_out(&output);
        const CommandEnd end = run_command(session.loop, in, command_out);
        if (end == CommandEnd::End) {
            session.ended = true;
            session.input.clear();
            return false;
        }
        if (end == CommandEnd::InputEnded) {
            session.sent = std::max(session.sent, output.written());
            break;
        }
        session.sent = 0;
        run_to = in.rdbuf()->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
    }
    session.input.erase(0, static_cast<size_t>(run_to));
    return true;
}

}  // namespace quintet::web
