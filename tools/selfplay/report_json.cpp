/*
 * Turns a run's settings, its finished games and its standings into JSON, reads the settings and
 * games back, and keeps a results file up to date while games finish. run_json gives the head of
 * the file, game_json an element of its games array and summary_json its ending; run_from_json and
 * game_from_json reverse the first two, and shard_mismatch tells whether two runs belong together.
 * JsonFile carries the descriptor and the offset where the games end: open_json sets them,
 * update_json writes the next game over the old ending, and close_json comes last and reports
 * whether any write failed.
 */
#include "report_json.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>

#include "game_record.h"

namespace quintet::selfplay {
namespace {

// run_from_json wants both values exactly as they are here, so a change to either makes it refuse
// the files written before.
constexpr const char* FormatTag = "quintet-selfplay-results";
constexpr int FormatVersion = 1;

// A number, or "+inf" / "-inf" / null where JSON has none.
Json real(double v) {
    // The library would write an infinity as null; the strings keep its sign, which tells an
    // engine that won everything from one that lost everything.
    if (std::isnan(v)) return nullptr;
    if (std::isinf(v)) return v > 0 ? "+inf" : "-inf";
    return v;
}

Json point_json(Point p) { return point_text(p); }

// The type is tested first because get<std::string>() throws on anything that is not a string.
bool point_from_json(const Json& j, int size, Point& p) {
    return j.is_string() && parse_move_reply(j.get<std::string>(), size, p);
}

Json estimate_json(const Estimate& e) {
    Json j;
    j["observations"] = e.observations;
    j["games"] = e.games;
    j["score"] = e.score;
    j["score_low"] = e.score_low;
    j["score_high"] = e.score_high;
    j["elo"] = real(e.elo);
    j["elo_low"] = real(e.elo_low);
    j["elo_high"] = real(e.elo_high);
    j["los"] = e.los;
    // Without a nelo the margin is null as well, so that its unset value is not taken for a
    // measured one.
    j["nelo"] = e.nelo ? real(*e.nelo) : Json(nullptr);
    j["nelo_margin"] = e.nelo ? real(e.nelo_margin) : Json(nullptr);
    j["from"] = e.paired ? "pairs" : "games";
    return j;
}

const char* decision_word(Decision d) {
    return d == Decision::AcceptH1 ? "H1" : d == Decision::AcceptH0 ? "H0" : "none";
}

// Copies one required field. False, with a message naming the key, when it is absent or of the
// wrong type; `into` then keeps its value. A `j` that is not an object counts as lacking the key.
// `error` is not touched on success, so calls can be chained with || and the first failure is the
// one reported.
template <typename T>
bool read(const Json& j, const char* key, T& into, std::string& error) {
    const auto at = j.find(key);
    if (at == j.end()) {
        error = std::string("no \"").append(key).append("\"");
        return false;
    }
    // get throws on a type that does not convert, such as a string where a number belongs; the
    // exception ends here and becomes a message.
    try {
        into = at->template get<T>();
    } catch (const nlohmann::json::exception&) {
        // Built a piece at a time: GCC 12 warns falsely (-Wrestrict) on "\"" + std::string(...).
        error = std::string("\"").append(key).append("\" is not what it should be");
        return false;
    }
    return true;
}

}  // namespace

// The result must stay a non-empty object: open_json takes off its closing brace and goes on after
// a comma.
Json run_json(const RunInfo& run) {
    Json j;
    j["format"] = FormatTag;
    j["version"] = FormatVersion;
    j["date"] = run.date;
    Json s;
    s["tournament"] = format_name(run.format);
    s["size"] = run.config.size;
    s["rule"] = rule_name(run.config.rule);
    s["tolerance_ms"] = run.config.tolerance_ms;
    s["draw_after"] = run.config.draw_after;
    s["games_per_pair"] = run.games_per_pair;
    s["paired"] = run.paired;
    s["openings"] = run.openings;
    s["openings_hash"] = run.openings_hash;
    s["shuffle"] = run.shuffle;
    s["seed"] = run.seed;
    s["schedule_games"] = run.schedule_games;
    s["shard"] = {{"index", run.shard}, {"count", run.shards}};
    if (run.sprt)
        s["sprt"] = {
            {"elo0", run.sprt->elo0}, {"elo1", run.sprt->elo1}, {"alpha", run.sprt->alpha}, {"beta", run.sprt->beta}};
    else s["sprt"] = nullptr;
    j["settings"] = s;
    Json engines = Json::array();
    for (const EngineEntry& e : run.engines) {
        Json info = Json::object();
        // The list of pairs becomes an object, so a key that occurs twice keeps its last value.
        for (const auto& [key, value] : e.info) info[key] = value;
        engines.push_back({{"name", e.label},
                           {"about", e.about},
                           {"cmd", e.argv},
                           {"turn_ms", e.turn_ms},
                           {"game_ms", e.game_ms},
                           {"max_memory", e.max_memory},
                           {"info", info}});
    }
    j["engines"] = engines;
    return j;
}

// Fills `run` as it goes, so after a failure it holds a mixture of old and new fields and is to be
// used only when this returns true.
bool run_from_json(const Json& j, RunInfo& run, std::string& error) {
    // is_object comes first, since value() throws on anything else.
    if (!j.is_object() || j.value("format", "") != FormatTag) {
        error = "not a results file of selfplay --json";
        return false;
    }
    int version = 0;
    if (!read(j, "version", version, error)) return false;
    // Checked before the other fields, so that a file with another layout is reported as such and
    // not as lacking some key.
    if (version != FormatVersion) {
        error = "results of another version (" + std::to_string(version) + ")";
        return false;
    }
    if (!read(j, "date", run.date, error)) return false;
    const auto settings = j.find("settings");
    if (settings == j.end() || !settings->is_object()) {
        error = "no \"settings\"";
        return false;
    }
    const Json& s = *settings;
    std::string tournament, rule;
    if (!read(s, "tournament", tournament, error) || !read(s, "size", run.config.size, error) ||
        !read(s, "rule", rule, error) || !read(s, "tolerance_ms", run.config.tolerance_ms, error) ||
        !read(s, "draw_after", run.config.draw_after, error) || !read(s, "games_per_pair", run.games_per_pair, error) ||
        !read(s, "paired", run.paired, error) || !read(s, "openings", run.openings, error) ||
        !read(s, "openings_hash", run.openings_hash, error) || !read(s, "shuffle", run.shuffle, error) ||
        !read(s, "seed", run.seed, error) || !read(s, "schedule_games", run.schedule_games, error))
        return false;
    if (!rule_from_name(rule, run.config.rule)) {
        error = "an unknown rule \"" + rule + "\"";
        return false;
    }
    bool known = false;
    // The word is matched through format_name, which run_json wrote it with. A new Format has to
    // be added to this list, or its files are refused as unknown.
    for (const Format f : {Format::Match, Format::RoundRobin, Format::Gauntlet})
        if (tournament == format_name(f)) {
            run.format = f;
            known = true;
        }
    if (!known) {
        error = "an unknown tournament \"" + tournament + "\"";
        return false;
    }
    const auto shard = s.find("shard");
    if (shard == s.end() || !read(*shard, "index", run.shard, error) || !read(*shard, "count", run.shards, error)) {
        // read has its own message for a missing index or count. Only when "shard" itself is
        // absent has it not run, and `error` is still empty if the caller passed it so.
        if (error.empty()) error = "no \"shard\"";
        return false;
    }
    const auto sprt = s.find("sprt");
    // Cleared first, so that a reused `run` does not keep an earlier test. A null or absent "sprt"
    // means no test; an object must hold all four numbers.
    run.sprt.reset();
    if (sprt != s.end() && sprt->is_object()) {
        SprtTest t;
        if (!read(*sprt, "elo0", t.elo0, error) || !read(*sprt, "elo1", t.elo1, error) ||
            !read(*sprt, "alpha", t.alpha, error) || !read(*sprt, "beta", t.beta, error))
            return false;
        run.sprt = t;
    }
    const auto engines = j.find("engines");
    if (engines == j.end() || !engines->is_array() || engines->size() < 2) {
        error = "no \"engines\"";
        return false;
    }
    run.engines.clear();
    for (const Json& e : *engines) {
        EngineEntry entry;
        if (!read(e, "name", entry.label, error) || !read(e, "about", entry.about, error) ||
            !read(e, "cmd", entry.argv, error) || !read(e, "turn_ms", entry.turn_ms, error) ||
            !read(e, "game_ms", entry.game_ms, error) || !read(e, "max_memory", entry.max_memory, error))
            return false;
        // The file has only the label, under "name", so both fields get it.
        entry.name = entry.label;
        const auto info = e.find("info");
        // "info" is optional, and entries in it that are not strings are passed over without an
        // error.
        if (info != e.end() && info->is_object())
            for (const auto& [key, value] : info->items())
                if (value.is_string()) entry.info.emplace_back(key, value.get<std::string>());
        run.engines.push_back(entry);
    }
    return true;
}

// Gives the first difference found, or an empty string when the runs agree. The date, the shard's
// own index, the `openings` field and the engines' command lines are left out of the comparison,
// so shards started on different days or from different paths still match.
std::string shard_mismatch(const RunInfo& a, const RunInfo& b) {
    const auto differs = [](const char* what) { return std::string(what) + " differ"; };
    if (a.format != b.format) return differs("the tournaments");
    if (a.config.size != b.config.size) return differs("the board sizes");
    if (a.config.rule != b.config.rule) return differs("the rules");
    if (a.config.tolerance_ms != b.config.tolerance_ms) return differs("the tolerances");
    if (a.config.draw_after != b.config.draw_after) return differs("the --draw-after lengths");
    if (a.games_per_pair != b.games_per_pair || a.schedule_games != b.schedule_games)
        return differs("the games per pair");
    if (a.paired != b.paired || a.openings_hash != b.openings_hash || a.shuffle != b.shuffle || a.seed != b.seed)
        return differs("the openings (or their order)");
    if (a.shards != b.shards) return "they were cut into different numbers of shards";
    // Once has_value() agrees, a set a.sprt means a set b.sprt, so both can be dereferenced. Exact
    // comparison of the doubles works because the library writes them with enough digits to read
    // back the same value.
    if (a.sprt.has_value() != b.sprt.has_value() ||
        (a.sprt && (a.sprt->elo0 != b.sprt->elo0 || a.sprt->elo1 != b.sprt->elo1 || a.sprt->alpha != b.sprt->alpha ||
                    a.sprt->beta != b.sprt->beta)))
        return differs("the sequential tests");
    if (a.engines.size() != b.engines.size()) return differs("the engines");
    // Engines are compared by position, because games name them by index: the same engines listed
    // in another order do not match.
    for (size_t i = 0; i < a.engines.size(); ++i) {
        const EngineEntry &x = a.engines[i], &y = b.engines[i];
        const std::string which = "engine " + std::to_string(i + 1);
        if (x.label != y.label || x.about != y.about) return which + " is not the same engine";
        if (x.turn_ms != y.turn_ms || x.game_ms != y.game_ms || x.max_memory != y.max_memory || x.info != y.info)
            return which + " has other settings";
    }
    return "";
}

// Inside a GameResult the winner and the first player are sides, 0 or 1; the file gives the
// tournament's engine indices instead. With task.engines {4, 2}, a first side of 1 is written as
// 2. "black", "white" and "score" are there for other readers: game_from_json does not read them
// back.
Json game_json(const FinishedGame& finished) {
    const GameResult& g = finished.result;
    Json j;
    j["id"] = finished.task.id;
    j["encounter"] = finished.task.encounter;
    j["round"] = finished.task.round;
    j["engines"] = {finished.task.engines[0], finished.task.engines[1]};
    j["first"] = finished.task.engines[g.first];
    const int black = black_engine(g);
    j["black"] = finished.task.engines[black];
    j["white"] = finished.task.engines[1 - black];
    Json opening;
    // An opening index below 0 means none and is written as null, which game_from_json turns back
    // into -1.
    opening["index"] = finished.opening >= 0 ? Json(finished.opening) : Json(nullptr);
    opening["symmetry"] = finished.symmetry;
    opening["stones"] = Json::array();
    for (const Point p : g.opening) opening["stones"].push_back(point_json(p));
    j["opening"] = opening;
    j["winner"] = g.winner >= 0 ? Json(finished.task.engines[g.winner]) : Json(nullptr);
    j["score"] = g.winner < 0 ? 0.5 : g.winner == 0 ? 1.0 : 0.0;  // engines[0]'s
    j["ending"] = ending_word(g.ending);
    j["detail"] = g.detail;
    j["forbidden"] = g.forbidden != Forbidden::None ? Json(forbidden_name(g.forbidden)) : Json(nullptr);
    j["stones"] = g.stones;
    // Two parallel arrays of equal length. Who made a move is not written, since game_from_json
    // works it out from "first" and the move's place.
    Json moves = Json::array(), replies = Json::array();
    for (const MoveRecord& m : g.moves) {
        moves.push_back(point_json(m.point));
        replies.push_back(m.reply_ms);
    }
    j["moves"] = moves;
    j["reply_ms"] = replies;
    Json sides = Json::array();
    // Written in the order of "engines"; game_from_json goes by this order and does not look at
    // the "engine" key.
    for (int s = 0; s < 2; ++s) {
        const SideTiming& t = g.timing[s];
        sides.push_back({{"engine", finished.task.engines[s]},
                         {"used_ms", t.used_ms},
                         {"max_reply_ms", t.max_reply_ms},
                         {"over_budget", t.over_budget},
                         {"time_losses", t.time_losses}});
    }
    j["clocks"] = sides;
    j["illegal"] = g.illegal_replies;
    return j;
}

bool game_from_json(const Json& j, FinishedGame& finished, std::string& error) {
    // The board's size is only needed to read points back; the largest there is will do.
    constexpr int AnySize = 30;
    // Everything is read into a local game and moved out at the very end, so `finished` is
    // unchanged after a failure.
    FinishedGame f;
    GameResult& g = f.result;
    std::vector<int> engines;
    int first = 0;
    std::string ending;
    if (!j.is_object() || !read(j, "id", f.task.id, error) || !read(j, "encounter", f.task.encounter, error) ||
        !read(j, "round", f.task.round, error) || !read(j, "engines", engines, error) ||
        !read(j, "first", first, error) || !read(j, "ending", ending, error) || !read(j, "detail", g.detail, error) ||
        !read(j, "stones", g.stones, error) || !read(j, "illegal", g.illegal_replies, error)) {
        // When `j` is not an object no read has run, so there is no message yet.
        if (error.empty()) error = "a game is not an object";
        return false;
    }
    if (engines.size() != 2 || !ending_from_word(ending, g.ending)) {
        error = "game " + std::to_string(f.task.id + 1) + " is not well formed";
        return false;
    }
    f.task.engines[0] = engines[0];
    f.task.engines[1] = engines[1];
    // Back from engine indices to sides: with engines [4, 2], a first of 2 gives side 1. The
    // winner below works alike, 4 giving side 0 and null giving -1, a draw.
    g.first = first == engines[0] ? 0 : 1;
    f.task.first = g.first;
    const Json winner = j.value("winner", Json(nullptr));
    g.winner = winner.is_number_integer() ? (winner.get<int>() == engines[0] ? 0 : 1) : -1;
    const Json opening = j.value("opening", Json::object());
    // operator[] on a const object needs the key to exist, which the test before it has
    // established.
    f.opening = opening.value("index", Json(nullptr)).is_number_integer() ? opening["index"].get<int>() : -1;
    f.symmetry = opening.value("symmetry", 0);
    const auto bad = [&](const char* what) {
        error = "game " + std::to_string(f.task.id + 1) + ": " + what + " not well formed";
        return false;
    };
    const Json forbidden = j.value("forbidden", Json(nullptr));
    if (!forbidden.is_null()) {
        // A word that fits none of these kinds leaves g.forbidden at None, and the game is refused
        // rather than read as one without a forbidden point.
        for (const Forbidden kind : {Forbidden::Overline, Forbidden::DoubleFour, Forbidden::DoubleThree})
            if (forbidden.is_string() && forbidden.get<std::string>() == forbidden_name(kind)) g.forbidden = kind;
        if (g.forbidden == Forbidden::None) return bad("the forbidden point's kind is");
    }
    for (const Json& p : opening.value("stones", Json::array())) {
        Point point;
        if (!point_from_json(p, AnySize, point)) return bad("an opening stone");
        g.opening.push_back(point);
    }
    const Json moves = j.value("moves", Json::array()), replies = j.value("reply_ms", Json::array());
    // Each reply time belongs to the move at the same place, so the lengths must agree. With both
    // arrays absent the game reads as one without moves.
    if (!moves.is_array() || !replies.is_array() || moves.size() != replies.size()) return bad("the moves are");
    // The sides move in turn from the first.
    for (size_t i = 0; i < moves.size(); ++i) {
        MoveRecord m;
        // With first = 1 the moves belong to sides 1, 0, 1, 0 and so on.
        m.engine = (g.first + static_cast<int>(i)) % 2;
        if (!point_from_json(moves[i], AnySize, m.point) || !replies[i].is_number_integer()) return bad("a move");
        m.reply_ms = replies[i].get<int64_t>();
        g.moves.push_back(m);
    }
    const Json clocks = j.value("clocks", Json::array());
    // An absent "clocks" becomes an empty array and is refused here, since both sides' timings are
    // required.
    if (!clocks.is_array() || clocks.size() != 2) return bad("the clocks are");
    for (int s = 0; s < 2; ++s) {
        SideTiming& t = g.timing[s];
        const Json& c = clocks[static_cast<size_t>(s)];
        if (!read(c, "used_ms", t.used_ms, error) || !read(c, "max_reply_ms", t.max_reply_ms, error) ||
            !read(c, "over_budget", t.over_budget, error) || !read(c, "time_losses", t.time_losses, error))
            return false;
    }
    finished = std::move(f);
    return true;
}

// Works out the estimates, the ratings and the test's ratio from the board's counts at every call,
// so the summary matches the counts it is given. The state and the decision are the caller's and
// are written as passed.
Json summary_json(const Scoreboard& board, const Field& field, const std::optional<SprtTest>& test, Decision decision,
                  const std::string& state) {
    Json j;
    j["state"] = state;
    j["games_counted"] = board.counted;
    Json pairs = Json::array();
    for (size_t p = 0; p < board.pairs.size(); ++p) {
        const PairTally& t = board.pairs[p];
        Json pair;
        pair["engines"] = {t.engines[0], t.engines[1]};
        pair["names"] = {field.labels[static_cast<size_t>(t.engines[0])],
                         field.labels[static_cast<size_t>(t.engines[1])]};
        pair["wins"] = t.games.wins;
        pair["draws"] = t.games.draws;
        pair["losses"] = t.games.losses;
        // Null when the games were not paired, so that unused counts are not read as results.
        pair["pentanomial"] = board.paired ? Json(t.pairs) : Json(nullptr);
        pair["split_pairs"] = t.split_pairs;
        pair["split_by_colour"] = t.split_by_colour;
        pair["estimate"] = estimate_json(pair_estimate(board, static_cast<int>(p)));
        pairs.push_back(pair);
    }
    j["pairs"] = pairs;
    Json engines = Json::array();
    // Fitted once for the whole field, since a rating depends on everybody's results. ratings,
    // board.engines and field.labels share one index.
    const RatingList list = board_ratings(board);
    for (size_t i = 0; i < board.engines.size(); ++i) {
        const EngineTally& e = board.engines[i];
        Json forfeits = Json::object();
        for (int k = 0; k < Endings; ++k)
            if (e.forfeits[k] > 0) forfeits[ending_word(static_cast<Ending>(k))] = e.forfeits[k];
        // An unrated engine's elo comes out as "+inf", "-inf" or null through real. Its margin is
        // null because the stored 0 would look like a perfectly known rating.
        const Rating& r = list.ratings[i];
        engines.push_back(
            {{"name", field.labels[i]},
             {"games", e.games},
             {"wins", e.wins},
             {"draws", e.draws},
             {"losses", e.losses},
             {"moves", e.moves},
             {"used_ms", e.used_ms},
             {"max_reply_ms", e.max_reply_ms},
             {"over_budget", e.over_budget},
             {"time_losses", e.time_losses},
             {"illegal", e.illegal},
             {"forfeits", forfeits},
             {"rating",
              {{"rated", r.rated}, {"elo", real(r.elo)}, {"margin", r.rated ? Json(r.margin) : Json(nullptr)}}}});
    }
    j["engines"] = engines;
    j["colours"] = {{"black_wins", board.black_wins}, {"white_wins", board.white_wins}, {"draws", board.draws}};
    j["repeats"] = board.repeats;
    j["max_reply_ms"] = board.max_reply_ms;
    // Without a pair there are no counts to compute the ratio from, so "sprt" is null even when a
    // test was set.
    if (test && !board.pairs.empty()) {
        const SprtBounds bounds = sprt_bounds(test->alpha, test->beta);
        j["sprt"] = {{"elo0", test->elo0},
                     {"elo1", test->elo1},
                     {"alpha", test->alpha},
                     {"beta", test->beta},
                     {"llr", pair_llr(board, *test)},
                     {"lower", bounds.lower},
                     {"upper", bounds.upper},
                     {"decision", decision_word(decision)}};
    } else {
        j["sprt"] = nullptr;
    }
    return j;
}

namespace {

// pwrite may take only part of the text, so the loop goes on from where it stopped: of 60 bytes at
// offset 100, 40 written leave 20 for offset 140. A failure also sets file.failed, which nothing
// resets before the next open_json, so close_json can still report it.
bool write_at(JsonFile& file, int64_t at, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::pwrite(file.fd, text.data() + done, text.size() - done, static_cast<off_t>(at) + done);
        // A signal that arrives before anything is written is no error; the same bytes are tried
        // again.
        if (n < 0 && errno == EINTR) continue;
        // A return of 0 counts as a failure too, otherwise the loop could run for ever.
        if (n <= 0) {
            file.failed = true;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// The end of the file after the games: the array's end, the summary, and spaces where the
// file was longer, so that it never needs to be cut and is whole after every single write.
std::string tail(JsonFile& file, int64_t start, const Json& summary) {
    // The last brace closes the run's object, whose own brace open_json took off.
    std::string text = "\n],\n\"summary\": " + summary.dump() + "\n}\n";
    const int64_t end = start + static_cast<int64_t>(text.size());
    // With file_size 500, start 380 and a text of 100 bytes, the new end would be 480, so 20
    // spaces go in before the last newline. They cover what is left of the old ending, and JSON
    // allows blanks there.
    if (end < file.file_size) text.insert(text.size() - 1, static_cast<size_t>(file.file_size - end), ' ');
    file.file_size = std::max(file.file_size, start + static_cast<int64_t>(text.size()));
    return text;
}

}  // namespace

// False when the file cannot be opened or the first write fails; in the second case the descriptor
// stays open for close_json. An existing file at `path` is emptied.
bool open_json(JsonFile& file, const std::string& path, const Json& run, const Json& summary) {
    file = JsonFile{};
    file.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file.fd < 0) return false;
    std::string head = run.dump();
    head.pop_back();  // its closing brace: the games and the summary follow
    head += ",\n\"games\": [";
    // The offset just after the opening bracket, where the first game will go. It has to be set
    // before tail is called with it.
    file.games_end = static_cast<int64_t>(head.size());
    return write_at(file, 0, head + tail(file, file.games_end, summary));
}

// Adds `game`, or with a null pointer only renews the summary. Does nothing when no file is open.
void update_json(JsonFile& file, const Json* game, const Json& summary) {
    if (file.fd < 0) return;
    std::string text;
    if (game != nullptr) {
        // The comma goes before each game but the first, since JSON allows none after the last
        // element.
        text = (file.any_game ? ",\n" : "\n") + game->dump();
        file.any_game = true;
    }
    // Where the new ending begins: with games_end at 1000 and 300 bytes of game text, it is 1300.
    const int64_t start = file.games_end + static_cast<int64_t>(text.size());
    // The game and the new ending go out as one text over the old ending. games_end moves on only
    // after all of it is written, and by the game's length alone, so the next game overwrites this
    // ending.
    if (write_at(file, file.games_end, text + tail(file, start, summary))) file.games_end = start;
}

bool close_json(JsonFile& file) {
    // close can be the first to report a write that failed late, as on a network file system, so
    // its result counts as well.
    if (file.fd >= 0 && ::close(file.fd) != 0) file.failed = true;
    // Makes a later update_json do nothing, and a second close_json return the same answer without
    // closing a descriptor that may since have been reused.
    file.fd = -1;
    return !file.failed;
}

}  // namespace quintet::selfplay
