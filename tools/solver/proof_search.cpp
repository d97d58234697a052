#include "proof_search.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace quintet::solver {
namespace {

constexpr int Ways = 4;
// 1 + epsilon: a child may go on a little past its sibling's proof number before the search
// turns to that sibling, which saves re-expanding two close siblings in turn.
constexpr uint32_t EpsilonDivisor = 4;
constexpr uint64_t AttackerIsWhiteKey = 0x3c6ef372fe94f82bULL;

uint32_t add_capped(uint32_t a, uint32_t b) {
    const uint64_t s = uint64_t{a} + b;
    return s >= Infinite ? Infinite - 1 : static_cast<uint32_t>(s);
}

TableEntry* find(ProofTable& t, uint64_t key) {
    TableEntry* bucket = &t.slots[(key % t.buckets) * Ways];
    for (int i = 0; i < Ways; ++i)
        if (bucket[i].generation == t.generation && bucket[i].key == key) return &bucket[i];
    return nullptr;
}
const TableEntry* find(const ProofTable& t, uint64_t key) { return find(const_cast<ProofTable&>(t), key); }

void store(ProofTable& t, const TableEntry& e) {
    TableEntry* bucket = &t.slots[(e.key % t.buckets) * Ways];
    TableEntry* victim = nullptr;
    for (int i = 0; i < Ways; ++i) {
        TableEntry& slot = bucket[i];
        if (slot.generation == t.generation && slot.key == e.key) {
            victim = &slot;
            break;
        }
        const auto rank = [&](const TableEntry& s) {
            // Free first, then unsolved by work, then solved by work.
            if (s.generation != t.generation) return uint64_t{0};
            const bool solved = s.pn == 0 || s.dn == 0;
            return (solved ? uint64_t{1} << 40 : 0) + s.work;
        };
        if (victim == nullptr || rank(slot) < rank(*victim)) victim = &slot;
    }
    *victim = e;
    victim->generation = t.generation;
}

struct Value {
    uint32_t pn = 1, dn = 1;
    int len = 0;           // pn 0
    int depth = AnyDepth;  // dn 0
};

// The value of a child from the table, or its first guess when it has none: a four leaves
// one reply, a three a few.
Value lookup(const ProofTable& t, uint64_t key, int remaining, bool child_is_defence, uint8_t kind) {
    const TableEntry* e = find(t, key);
    if (e != nullptr) {
        if (e->pn == 0 && e->len <= remaining) return Value{0, Infinite, e->len, AnyDepth};
        if (e->dn == 0 && (e->depth == AnyDepth || remaining <= e->depth)) return Value{Infinite, 0, 0, e->depth};
        if (e->pn != 0 && e->dn != 0) return Value{e->pn, e->dn, 0, AnyDepth};
    }
    Value v;
    if (child_is_defence && kind == static_cast<uint8_t>(AttackKind::Three)) v.pn = 2;
    return v;
}

// The smallest number of plies any win from an open node takes: the attacker's move, a reply
// and the five; from a defender's node a reply first.
int shortest_open_win(bool attack) { return attack ? 3 : 4; }

// The value of a node from its moves alone, before it is searched (a node solved by its moves,
// or cut off by the plies left, is never searched).
Value first_value(const NodeMoves& moves, bool attack, int remaining) {
    if (moves.state == NodeState::Won)
        return moves.plies <= remaining ? Value{0, Infinite, moves.plies, AnyDepth}
                                        : Value{Infinite, 0, 0, moves.plies - 1};
    if (moves.state == NodeState::NotWon) return Value{Infinite, 0, 0, AnyDepth};
    const int shortest = shortest_open_win(attack);
    if (remaining < shortest) return Value{Infinite, 0, 0, shortest - 1};
    const uint32_t count = static_cast<uint32_t>(moves.count);
    return attack ? Value{1, count, 0, AnyDepth} : Value{count, 1, 0, AnyDepth};
}

struct Node {
    bool attack;
    int remaining;
    int ply;
};

void save(ProofSearch& s, uint64_t key, const Value& v, uint32_t work) {
    TableEntry e;
    e.key = key;
    e.pn = v.pn;
    e.dn = v.dn;
    e.work = std::max<uint32_t>(1, work);
    e.len = static_cast<uint16_t>(v.pn == 0 ? v.len : 0);
    e.depth = static_cast<uint16_t>(v.dn == 0 ? v.depth : 0);
    store(*s.table, e);
}

bool out_of_budget(ProofSearch& s) {
    if (s.stats.cut) return true;
    if (s.stats.nodes >= s.limits.nodes || ((s.stats.nodes & 1023) == 0 && SolverClock::now() >= s.limits.deadline))
        s.stats.cut = true;
    return s.stats.cut;
}

Value mid(ProofSearch& s, const Node& n, uint32_t th_phi, uint32_t th_delta) {
    ++s.stats.nodes;
    const uint64_t key = node_key(s);
    NodeMoves& moves = s.levels[n.ply];
    if (n.attack) {
        attack_moves(*s.board, s.threes, moves);
    } else {
        defence_moves(*s.board, moves);
    }
    if (moves.state != NodeState::Open || n.remaining < shortest_open_win(n.attack)) {
        const Value v = first_value(moves, n.attack, n.remaining);
        save(s, key, v, 1);
        return v;
    }
    std::vector<uint64_t>& keys = s.child_keys[n.ply];
    for (int i = 0; i < moves.count; ++i) {
        keys[i] = child_key(s, moves.cell[i]);
        // A child seen for the first time is judged by its moves: solved at once when it can
        // be, else its proof number (or disproof number) starts as the number of its moves.
        if (find(*s.table, keys[i]) == nullptr) {
            const int cell = moves.cell[i];
            play(*s.board, cell_x(cell), cell_y(cell));
            ++s.stats.nodes;
            NodeMoves& scratch = s.levels[n.ply + 1];
            if (n.attack) {
                defence_moves(*s.board, scratch);
            } else {
                attack_moves(*s.board, s.threes, scratch);
            }
            take_back(*s.board);
            save(s, keys[i], first_value(scratch, !n.attack, n.remaining - 1), 1);
        }
    }
    const uint64_t nodes_before = s.stats.nodes;
    const bool child_is_defence = n.attack;
    Value v;
    for (;;) {
        // phi and delta of this node from its children's, each seen from its own mover.
        uint32_t phi = Infinite, delta = 0, second = Infinite, best_phi = 0;
        int best = 0;
        int best_len = 1 << 20, worst_len = 0, min_depth = AnyDepth, max_depth = -1;
        for (int i = 0; i < moves.count; ++i) {
            const Value c = lookup(*s.table, keys[i], n.remaining - 1, child_is_defence, moves.kind[i]);
            // A child is the other kind of node: its phi is its dn when this node attacks.
            const uint32_t c_phi = n.attack ? c.dn : c.pn;
            const uint32_t c_delta = n.attack ? c.pn : c.dn;
            delta = add_capped(delta, c_phi);
            if (c_delta < phi) {
                second = phi;
                phi = c_delta;
                best = i;
                best_phi = c_phi;
            } else if (c_delta < second) {
                second = c_delta;
            }
            if (c.pn == 0) {
                best_len = std::min(best_len, c.len);
                worst_len = std::max(worst_len, c.len);
            }
            if (c.dn == 0) {
                min_depth = std::min(min_depth, c.depth);
                max_depth = std::max(max_depth, c.depth);
            }
        }
        if (phi == 0) delta = Infinite;
        if (delta == 0) phi = Infinite;
        if (phi >= th_phi || delta >= th_delta || out_of_budget(s)) {
            v.pn = n.attack ? phi : delta;
            v.dn = n.attack ? delta : phi;
            if (v.pn == 0) v.len = 1 + (n.attack ? best_len : worst_len);
            // A disproof made under a depth limit holds only with as few plies left.
            if (v.dn == 0) {
                const int d = n.attack ? min_depth : max_depth;
                v.depth = d >= AnyDepth ? AnyDepth : d + 1;
            }
            break;
        }
        const uint64_t child_phi = uint64_t{th_delta} + best_phi - delta;
        const uint32_t c_th_phi = child_phi >= Infinite ? Infinite : static_cast<uint32_t>(child_phi);
        const uint64_t grown = std::max<uint64_t>(uint64_t{second} + 1, second + second / EpsilonDivisor);
        const uint32_t c_th_delta =
            static_cast<uint32_t>(std::min<uint64_t>(th_phi, std::min<uint64_t>(grown, Infinite)));
        const int cell = moves.cell[best];
        play(*s.board, cell_x(cell), cell_y(cell));
        mid(s, Node{!n.attack, n.remaining - 1, n.ply + 1}, c_th_phi, c_th_delta);
        take_back(*s.board);
    }
    const uint64_t spent = s.stats.nodes - nodes_before + 1;
    save(s, key, v, static_cast<uint32_t>(std::min<uint64_t>(spent, 0xFFFFFFFFu)));
    return v;
}

}  // namespace

void make_table(ProofTable& table, size_t megabytes) {
    const size_t entries = std::max<size_t>(Ways * 1024, megabytes * 1024 * 1024 / sizeof(TableEntry));
    table.buckets = entries / Ways;
    // Zeroed memory is a free entry: calloc leaves the zeroing to the first touch of each page,
    // so a large table costs nothing until it is used.
    table.slots.reset(static_cast<TableEntry*>(std::calloc(table.buckets * Ways, sizeof(TableEntry))));
    if (!table.slots) throw std::bad_alloc();
    table.generation = 1;
}

void clear_table(ProofTable& table) {
    if (++table.generation == 0) {
        std::fill(table.slots.get(), table.slots.get() + table.buckets * Ways, TableEntry{});
        table.generation = 1;
    }
}

void start_search(ProofSearch& s, ThreatBoard& board, ProofTable& table, const SearchLimits& limits, int max_plies) {
    s.board = &board;
    s.table = &table;
    s.limits = limits;
    s.attacker_key = side_to_move(board) == -1 ? AttackerIsWhiteKey : 0;
    const size_t levels = static_cast<size_t>(max_plies) + 2;
    if (s.levels.size() < levels) s.levels.resize(levels);
    if (s.child_keys.size() < levels) s.child_keys.resize(levels, std::vector<uint64_t>(MaxNodeMoves));
}

uint64_t node_key(const ProofSearch& s) { return board_key(*s.board) ^ s.attacker_key; }
uint64_t child_key(const ProofSearch& s, int cell) {
    return key_after(*s.board, cell_x(cell), cell_y(cell)) ^ s.attacker_key;
}

SearchResult table_result(const ProofSearch& s, uint64_t key, int remaining, int& len) {
    const TableEntry* e = find(*s.table, key);
    if (e == nullptr) return SearchResult::Unknown;
    if (e->pn == 0 && e->len <= remaining) {
        len = e->len;
        return SearchResult::Proven;
    }
    if (e->dn == 0 && (e->depth == AnyDepth || remaining <= e->depth)) return SearchResult::Disproven;
    return SearchResult::Unknown;
}

SearchResult search_node(ProofSearch& s, bool attack, int max_plies, int& plies) {
    const Value v = mid(s, Node{attack, max_plies, 0}, Infinite, Infinite);
    if (v.pn == 0) {
        plies = v.len;
        return SearchResult::Proven;
    }
    if (v.dn == 0) return SearchResult::Disproven;
    return SearchResult::Unknown;
}

}  // namespace quintet::solver
