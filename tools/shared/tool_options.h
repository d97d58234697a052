#pragma once
// A tool's options read with CLI11, alike in every tool: -h and --help print the usage on
// standard output and exit with status 0; a mistake prints one line on standard error,
// "<tool>: unknown option -x", "<tool>: --games needs a value", "<tool>: --games: abc is not a
// whole number" ..., and a pointer to --help, and exits with status 2.
#include <CLI/CLI.hpp>

#include <charconv>
#include <cstdint>
#include <iostream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace quintet::tool_options {

// CLI11's help with the tool's own usage lines in place of the generated one.
class UsageFormatter : public CLI::Formatter {
public:
    explicit UsageFormatter(std::string usage) : usage_(std::move(usage)) {}
    std::string make_usage(const CLI::App*, std::string) const override { return usage_; }

private:
    std::string usage_;
};

// The house layout of the help: `usage` ("usage: <tool> ...", a line or more) first, then
// the options, then `about` (several lines of plain text).
inline void describe(CLI::App& app, const std::string& usage, const std::string& about) {
    const auto format = std::make_shared<UsageFormatter>(usage.back() == '\n' ? usage : usage + "\n");
    format->label("Positionals", "arguments");
    format->column_width(30);
    app.formatter(format);
    app.option_defaults()->group("options");
    app.set_help_flag("-h,--help", "print this help and exit");
    app.footer(about);
    app.allow_extras();  // reported by parse() as unknown, with the first of them named
}

// A whole number from `low` to `high`, said in words when it is not one.
inline CLI::Validator whole_number(int64_t low, int64_t high) {
    return CLI::Validator(
        [low, high](std::string& text) -> std::string {
            int64_t v = 0;
            const char* end = text.data() + text.size();
            const auto [ptr, ec] = std::from_chars(text.data(), end, v);
            if (text.empty() || ptr != end || ec == std::errc::invalid_argument) return text + " is not a whole number";
            if (ec != std::errc{} || v < low || v > high)
                return text + " is not from " + std::to_string(low) + " to " + std::to_string(high);
            return "";
        },
        "", "whole number");
}

// A number (digits, a point, a sign) from `low` to `high`.
inline CLI::Validator real_number(double low, double high) {
    return CLI::Validator(
        [low, high](std::string& text) -> std::string {
            double v = 0;
            const char* end = text.data() + text.size();
            const auto [ptr, ec] = std::from_chars(text.data(), end, v);
            if (text.empty() || ptr != end || ec != std::errc{}) return text + " is not a number";
            if (!(v >= low && v <= high))
                return text + " is not from " + CLI::detail::to_string(low) + " to " + CLI::detail::to_string(high);
            return "";
        },
        "", "number");
}

// Reads argv into the options of `app`. -1 to go on; otherwise the status to exit with, the
// help or the mistake printed.
inline int parse(CLI::App& app, int argc, char** argv) {
    const std::string tool = app.get_name();
    const auto mistake = [&](const std::string& what) {
        std::cerr << tool << ": " << what << "\n"
                  << "run " << tool << " --help for the options\n";
        return 2;
    };
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return 0;
    } catch (const CLI::ArgumentMismatch& e) {
        // "--games: 1 required N missing", "--sprt: At least 2 required but received 1": said plainly.
        const std::string what = e.what();
        const size_t colon = what.find(':');
        if (colon == std::string::npos) return mistake(what);
        const std::string option = what.substr(0, colon);
        if (what.find(" missing") != std::string::npos) return mistake(option + " needs a value");
        const std::smatch count = [&] {
            std::smatch m;
            std::regex_search(what, m, std::regex("(At least|At Most) ([0-9]+) required but received ([0-9]+)"));
            return m;
        }();
        if (!count.empty())
            return mistake(option + (count[1] == "At least" ? " needs at least " : " takes at most ") + count[2].str() +
                           " values, not " + count[3].str());
        return mistake(what);
    } catch (const CLI::ParseError& e) {
        return mistake(e.what());
    }
    const std::vector<std::string> extras = app.remaining();
    if (!extras.empty()) {
        const std::string& first = extras.front();
        return mistake(first.size() > 1 && first[0] == '-' ? "unknown option " + first
                                                           : "unexpected argument " + first);
    }
    return -1;
}

}  // namespace quintet::tool_options
