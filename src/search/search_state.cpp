#include "search/search_state.h"

#include "protocol/turn_driver.h"
#include "search/alpha_beta.h"
#include "search/node_lists.h"
#include "search/search_tables.h"
#include "threats/threat_search.h"

namespace quintet {

// A file that keeps process-wide search state offers a reset of its own, and
// each of them is called here.
void reset_search_state() {
    reset_search_tables();
    reset_alpha_beta_state();
    reset_threat_search_state();
    reset_node_lists();
    reset_turn_driver_state();
}

}  // namespace quintet
