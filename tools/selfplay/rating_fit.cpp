#include "rating_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quintet::selfplay {
namespace {

using Matrix = std::vector<std::vector<double>>;

constexpr double Ln10 = 2.302585092994046;
constexpr double EloUnit = Ln10 / 400;  // a logit of 1 is 1 / EloUnit Elo

double expected(double logit_difference) { return 1 / (1 + std::exp(-logit_difference)); }

// The inverse of a small symmetric positive definite matrix by Gauss-Jordan elimination
// with partial pivoting.
Matrix inverse(Matrix m) {
    const size_t n = m.size();
    Matrix inv(n, std::vector<double>(n, 0));
    for (size_t i = 0; i < n; ++i) inv[i][i] = 1;
    for (size_t c = 0; c < n; ++c) {
        size_t pivot = c;
        for (size_t r = c + 1; r < n; ++r)
            if (std::abs(m[r][c]) > std::abs(m[pivot][c])) pivot = r;
        std::swap(m[c], m[pivot]);
        std::swap(inv[c], inv[pivot]);
        const double d = m[c][c];
        for (size_t k = 0; k < n; ++k) {
            m[c][k] /= d;
            inv[c][k] /= d;
        }
        for (size_t r = 0; r < n; ++r) {
            if (r == c || m[r][c] == 0) continue;
            const double f = m[r][c];
            for (size_t k = 0; k < n; ++k) {
                m[r][k] -= f * m[c][k];
                inv[r][k] -= f * inv[c][k];
            }
        }
    }
    return inv;
}

Matrix product(const Matrix& a, const Matrix& b) {
    const size_t n = a.size();
    Matrix c(n, std::vector<double>(n, 0));
    for (size_t i = 0; i < n; ++i)
        for (size_t k = 0; k < n; ++k)
            for (size_t j = 0; j < n; ++j) c[i][j] += a[i][k] * b[k][j];
    return c;
}

// The pseudo-inverse of a connected graph's Laplacian, on the ratings whose sum is 0:
// (L + J/n)^-1 - J/n, J the matrix of ones.
Matrix laplacian_pseudo_inverse(Matrix l) {
    const size_t n = l.size();
    const double j = 1.0 / static_cast<double>(n);
    for (auto& row : l)
        for (double& v : row) v += j;
    Matrix inv = inverse(l);
    for (auto& row : inv)
        for (double& v : row) v -= j;
    return inv;
}

// A pair's games and a's points in them: of its complete game pairs when paired (as the
// pair's own estimate counts them), of all its games otherwise.
struct Totals {
    double games = 0, score = 0;
};
Totals totals(const PairResults& p) {
    Totals t;
    if (p.pairs) {
        for (size_t k = 0; k < 5; ++k) {
            t.games += 2 * static_cast<double>((*p.pairs)[k]);
            t.score += 0.5 * static_cast<double>(k) * static_cast<double>((*p.pairs)[k]);
        }
    } else {
        t.games = static_cast<double>(p.games.wins + p.games.draws + p.games.losses);
        t.score = static_cast<double>(p.games.wins) + 0.5 * static_cast<double>(p.games.draws);
    }
    return t;
}

// An edge i -> j when i scored against j.
std::vector<std::vector<bool>> reach(int engines, const std::vector<PairResults>& results) {
    std::vector<std::vector<bool>> r(static_cast<size_t>(engines), std::vector<bool>(static_cast<size_t>(engines)));
    for (int i = 0; i < engines; ++i) r[static_cast<size_t>(i)][static_cast<size_t>(i)] = true;
    for (const PairResults& p : results) {
        const Totals t = totals(p);
        if (t.score > 0) r[static_cast<size_t>(p.a)][static_cast<size_t>(p.b)] = true;
        if (t.games - t.score > 0) r[static_cast<size_t>(p.b)][static_cast<size_t>(p.a)] = true;
    }
    for (int k = 0; k < engines; ++k)
        for (int i = 0; i < engines; ++i)
            for (int j = 0; j < engines; ++j)
                if (r[static_cast<size_t>(i)][static_cast<size_t>(k)] &&
                    r[static_cast<size_t>(k)][static_cast<size_t>(j)])
                    r[static_cast<size_t>(i)][static_cast<size_t>(j)] = true;
    return r;
}

}  // namespace

RatingList fit_ratings(int engines, const std::vector<PairResults>& results) {
    RatingList list;
    list.ratings.resize(static_cast<size_t>(engines));
    list.covariance.assign(static_cast<size_t>(engines), std::vector<double>(static_cast<size_t>(engines), 0));
    if (engines == 0) return list;

    // The largest group in which every engine reaches every other (lowest index on a tie).
    const auto r = reach(engines, results);
    std::vector<int> group;
    for (int i = 0; i < engines; ++i) {
        std::vector<int> g;
        for (int j = 0; j < engines; ++j)
            if (r[static_cast<size_t>(i)][static_cast<size_t>(j)] && r[static_cast<size_t>(j)][static_cast<size_t>(i)])
                g.push_back(j);
        if (g.size() > group.size()) group = g;
    }
    const int lead = group.front();
    // One engine alone has nothing to be rated against: no one is rated.
    if (group.size() < 2) {
        for (Rating& rating : list.ratings) rating.elo = std::numeric_limits<double>::quiet_NaN();
        return list;
    }
    for (int e = 0; e < engines; ++e) {
        Rating& rating = list.ratings[static_cast<size_t>(e)];
        rating.rated = std::find(group.begin(), group.end(), e) != group.end();
        if (rating.rated) continue;
        const bool up = r[static_cast<size_t>(e)][static_cast<size_t>(lead)];
        const bool down = r[static_cast<size_t>(lead)][static_cast<size_t>(e)];
        rating.elo = up && !down   ? std::numeric_limits<double>::infinity()
                     : down && !up ? -std::numeric_limits<double>::infinity()
                                   : std::numeric_limits<double>::quiet_NaN();
    }

    // Newton's method on the log-likelihood, in logits, the group's first rating held at 0
    // (the mean is moved to 0 at the end); a step that lowers the likelihood is halved.
    const size_t n = group.size();
    std::vector<int> slot(static_cast<size_t>(engines), -1);
    for (size_t i = 0; i < n; ++i) slot[static_cast<size_t>(group[i])] = static_cast<int>(i);
    struct Edge {
        size_t i, j;
        double games, score;  // i's points
        const PairResults* source;
    };
    std::vector<Edge> edges;
    for (const PairResults& p : results) {
        const Totals t = totals(p);
        if (t.games == 0 || slot[static_cast<size_t>(p.a)] < 0 || slot[static_cast<size_t>(p.b)] < 0) continue;
        edges.push_back(Edge{static_cast<size_t>(slot[static_cast<size_t>(p.a)]),
                             static_cast<size_t>(slot[static_cast<size_t>(p.b)]), t.games, t.score, &p});
    }
    std::vector<double> theta(n, 0);
    const auto likelihood = [&](const std::vector<double>& t) {
        double l = 0;
        for (const Edge& e : edges) {
            const double d = t[e.i] - t[e.j];
            // ln E = -ln(1 + e^-d), ln(1 - E) = -ln(1 + e^d)
            l -= e.score * std::log1p(std::exp(-d)) + (e.games - e.score) * std::log1p(std::exp(d));
        }
        return l;
    };
    const auto curvature = [&](const std::vector<double>& t) {
        Matrix l(n, std::vector<double>(n, 0));
        for (const Edge& e : edges) {
            const double p = expected(t[e.i] - t[e.j]), w = e.games * p * (1 - p);
            l[e.i][e.i] += w;
            l[e.j][e.j] += w;
            l[e.i][e.j] -= w;
            l[e.j][e.i] -= w;
        }
        return l;
    };
    for (int step = 0; step < 200 && n > 1; ++step) {
        std::vector<double> gradient(n, 0);
        for (const Edge& e : edges) {
            const double g = e.score - e.games * expected(theta[e.i] - theta[e.j]);
            gradient[e.i] += g;
            gradient[e.j] -= g;
        }
        const Matrix l = curvature(theta);
        Matrix reduced(n - 1, std::vector<double>(n - 1));
        for (size_t i = 1; i < n; ++i)
            for (size_t j = 1; j < n; ++j) reduced[i - 1][j - 1] = l[i][j];
        const Matrix inv = inverse(reduced);
        std::vector<double> delta(n, 0);
        double largest = 0;
        for (size_t i = 1; i < n; ++i) {
            for (size_t j = 1; j < n; ++j) delta[i] += inv[i - 1][j - 1] * gradient[j];
            largest = std::max(largest, std::abs(delta[i]));
        }
        const double before = likelihood(theta);
        double scale = 1;
        std::vector<double> next(n);
        for (int halving = 0; halving < 60; ++halving, scale /= 2) {
            for (size_t i = 0; i < n; ++i) next[i] = theta[i] + scale * delta[i];
            if (likelihood(next) >= before - 1e-12 * std::abs(before)) break;
        }
        theta = next;
        list.iterations = step + 1;
        if (largest * scale < 1e-12) break;
    }
    double mean = 0;
    for (const double t : theta) mean += t;
    mean /= static_cast<double>(n);
    for (double& t : theta) t -= mean;

    // The sandwich: bread the curvature's pseudo-inverse, meat the results' spread about
    // the fitted scores, both Laplacians of the same graph.
    const Matrix bread = laplacian_pseudo_inverse(curvature(theta));
    Matrix meat(n, std::vector<double>(n, 0));
    for (const Edge& e : edges) {
        const double p = expected(theta[e.i] - theta[e.j]);
        double v = 0;
        if (e.source->pairs) {
            // A game pair's points, 0 to 2 by halves, about their expectation 2E.
            for (size_t k = 0; k < 5; ++k) {
                const double d = 0.5 * static_cast<double>(k) - 2 * p;
                v += static_cast<double>((*e.source->pairs)[k]) * d * d;
            }
        } else {
            const GameCounts& g = e.source->games;
            v = static_cast<double>(g.wins) * (1 - p) * (1 - p) + static_cast<double>(g.draws) * (0.5 - p) * (0.5 - p) +
                static_cast<double>(g.losses) * p * p;
        }
        // Results that all sit on their expectation (one game pair of 1.5 at E = 3/4, say)
        // show no spread: the binomial one stands in, so that no interval is a point.
        if (v <= 0) v = e.games * p * (1 - p);
        meat[e.i][e.i] += v;
        meat[e.j][e.j] += v;
        meat[e.i][e.j] -= v;
        meat[e.j][e.i] -= v;
    }
    const Matrix covariance = n > 1 ? product(product(bread, meat), bread) : Matrix(1, std::vector<double>(1, 0));
    for (size_t i = 0; i < n; ++i) {
        Rating& rating = list.ratings[static_cast<size_t>(group[i])];
        rating.elo = theta[i] / EloUnit;
        for (size_t j = 0; j < n; ++j)
            list.covariance[static_cast<size_t>(group[i])][static_cast<size_t>(group[j])] =
                covariance[i][j] / (EloUnit * EloUnit);
        rating.margin = Z95 * std::sqrt(std::max(0.0, covariance[i][i])) / EloUnit;
    }
    return list;
}

double difference_margin(const RatingList& list, int a, int b) {
    const auto& c = list.covariance;
    const size_t i = static_cast<size_t>(a), j = static_cast<size_t>(b);
    return Z95 * std::sqrt(std::max(0.0, c[i][i] + c[j][j] - 2 * c[i][j]));
}

}  // namespace quintet::selfplay
