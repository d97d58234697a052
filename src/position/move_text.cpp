/*
 * Splits the text at whitespace and reads each word as number, separator, number, keeping the
 * points in text order and stopping at the first word that fails.
 */
#include "position/move_text.h"

#include <sstream>

#include "protocol/settings.h"

namespace quintet {

bool parse_point_list(const std::string& text, std::vector<Move>& points, std::string& bad_word) {
    points.clear();
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
        int x = -1, y = -1;
        char sep = 0;
        std::istringstream point(word);
        const int n = settings.board_size;
        if (!(point >> x >> sep >> y) || x < 0 || y < 0 || x >= n || y >= n) {
            // Points read before this word stay in the list.
            bad_word = word;
            return false;
        }
        points.push_back(Move{static_cast<int8_t>(x), static_cast<int8_t>(y)});
    }
    return true;
}

}  // namespace quintet
