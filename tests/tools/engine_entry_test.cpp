// An engine's fields as --engine and --each give them: commands with quotes, backslashes and
// paths with spaces, every setting, and each mistake named with its field.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine_entry.h"

namespace quintet::selfplay {
namespace {

// Each text is split by split_command_line and compared word for word, so a lost, extra or wrongly
// joined word fails its row. Texts with an unclosed quote and a bare path with spaces come after
// the table.
TEST(EngineEntry, CommandLinesKeepTheSpacesTheyQuote) {
    struct Case {
        std::string text;
        std::vector<std::string> words;
    };
    // Runs of spaces make no words, so "  /opt/e   x  " gives two, but '' gives an empty word that
    // must be kept. The fourth row is escaped for C++ as well: the splitter sees "a\\b" in double
    // quotes and returns a\b.
    const Case cases[] = {
        {"/opt/e --depth 3", {"/opt/e", "--depth", "3"}},
        {"  /opt/e   x  ", {"/opt/e", "x"}},
        {"'/opt/my engines/e' --name 'a b'", {"/opt/my engines/e", "--name", "a b"}},
        {"\"/opt/my engines/e\" \"say \\\"hi\\\"\" \"a\\\\b\"", {"/opt/my engines/e", "say \"hi\"", "a\\b"}},
        {"/opt/my\\ engines/e x\\'y", {"/opt/my engines/e", "x'y"}},
        {"'' e", {"", "e"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> words;
        std::string error;
        ASSERT_TRUE(split_command_line(c.text, words, error)) << error;
        EXPECT_EQ(words, c.words);
    }
    std::vector<std::string> words;
    std::string error;
    // The message has to name the kind of quote left open, so both kinds are tried.
    EXPECT_FALSE(split_command_line("/opt/e 'open", words, error));
    EXPECT_EQ(error, "a quote (') is not closed");
    EXPECT_FALSE(split_command_line("/opt/e \"open", words, error));
    EXPECT_EQ(error, "a quote (\") is not closed");

    // A whole text that names a program, spaces and all, is that program.
    const auto dir = std::filesystem::temp_directory_path() / ("engine entry test " + std::to_string(::getpid()));
    // The folder and the file both have spaces in their names, and the pid keeps test processes
    // running at the same time out of each other's folder.
    std::filesystem::create_directories(dir);
    const auto program = dir / "my engine";
    std::ofstream(program) << "#!/bin/sh\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    ASSERT_TRUE(split_command_line(program.string(), words, error)) << error;
    // The same vector went through the two failed calls above, so this also checks that nothing
    // from them is left in it.
    EXPECT_EQ(words, std::vector<std::string>{program.string()});
    std::filesystem::remove_all(dir);
}

TEST(EngineEntry, FieldsSetTheEnginesOwnSettings) {
    EngineEntry entry;
    std::string error;
    // The flag is true for defaults, as --each gives them. info.hash comes twice: the later 128
    // replaces 64 but keeps the first place, so hash still stands before threads in the ordered
    // list below.
    ASSERT_TRUE(apply_engine_fields(
        {"turn_ms=300", "game_ms=0", "max_memory=0", "info.hash=64", "info.threads=2", "info.hash=128"}, true, entry,
        error))
        << error;
    EXPECT_EQ(entry.turn_ms, 300);
    EXPECT_EQ(entry.game_ms, 0);
    EXPECT_EQ(entry.max_memory, 0);
    using Info = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(entry.info, (Info{{"hash", "128"}, {"threads", "2"}}));
    // An engine's own fields go over the defaults.
    ASSERT_TRUE(apply_engine_fields({"cmd=/opt/e -x", "name=fast one", "turn_ms=50"}, false, entry, error)) << error;
    EXPECT_EQ(entry.argv, (std::vector<std::string>{"/opt/e", "-x"}));
    EXPECT_EQ(entry.name, "fast one");
    EXPECT_EQ(entry.turn_ms, 50);
    // The second call did not give game_ms, so the 0 from the defaults must survive it, while
    // turn_ms went from 300 to 50.
    EXPECT_EQ(entry.game_ms, 0);
    // A fresh entry is needed here, as the one above had max_memory set to 0. The default is 350
    // MiB: 350 * 1024 * 1024 = 367001600.
    EXPECT_EQ(EngineEntry{}.max_memory, 367001600);
}

TEST(EngineEntry, AFieldItCannotTakeIsNamed) {
    struct Case {
        std::vector<std::string> fields;
        bool defaults;
        const char* error;
    };
    // Messages are compared in full and start with the field as it was given. 4294967296 is 2^32,
    // which cut to 32 bits would be 0, an accepted value, so the range must be checked before any
    // narrowing. In the row with two names, the valid first one does not excuse the empty second.
    const Case cases[] = {
        {{"turn_ms"}, false, "turn_ms: not key=value (cmd=, name=, turn_ms=, game_ms=, max_memory=, info.KEY=)"},
        {{"speed=3"}, false, "speed=3: unknown field (cmd=, name=, turn_ms=, game_ms=, max_memory=, info.KEY=)"},
        {{"turn_ms=0"}, false, "turn_ms=0: not a whole number from 1 to 100000000"},
        {{"turn_ms=1s"}, false, "turn_ms=1s: not a whole number from 1 to 100000000"},
        {{"game_ms=-1"}, false, "game_ms=-1: not a whole number from 0 (no clock) up"},
        {{"max_memory=4294967296"}, false, "max_memory=4294967296: not a whole number of bytes from 0 to 2147483647"},
        {{"name=a", "name="}, false, "name=: the name is empty"},
        {{"cmd="}, false, "cmd=: the command is empty"},
        {{"cmd='/opt/e"}, false, "cmd='/opt/e: a quote (') is not closed"},
        {{"name=x"}, true, "name=x: name is an engine's own, not for --each"},
        {{"cmd=/opt/e"}, true, "cmd=/opt/e: cmd is an engine's own, not for --each"},
        {{"info.timeout_turn=5"}, false, "info.timeout_turn=5: the runner sends it: give turn_ms="},
        {{"info.time_left=5"}, false, "info.time_left=5: the runner sends it: give game_ms="},
        {{"info.max_memory=5"}, false, "info.max_memory=5: the runner sends it: give max_memory="},
        {{"info.rule=4"}, false, "info.rule=4: the runner sends it, the rule it judges by: give --rule"},
        {{"info.a-b=1"}, false, "info.a-b=1: an INFO key is letters, digits and _"},
        {{"info.hash="}, false, "info.hash=: an INFO value is one line, not empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // A new entry for each row keeps fields accepted before a mistake, such as name=a, out of
        // the next row.
        EngineEntry entry;
        std::string error;
        EXPECT_FALSE(apply_engine_fields(c.fields, c.defaults, entry, error));
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
}  // namespace quintet::selfplay
