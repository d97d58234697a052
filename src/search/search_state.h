#pragma once

namespace quintet {

// Every piece of process-wide search state back to how a freshly started engine
// has it: the three tables, SearchAborted, the call counters, the memory
// readings, the threat ply, the node-list stack and the turn driver's record of
// its last iteration. Tools and tests start from here; the engine itself never
// resets (its tables live as long as the process).
void reset_search_state();

}  // namespace quintet
