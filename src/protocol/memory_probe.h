#pragma once
#include <cstdint>

namespace quintet {

// The process's current working-set (resident) size in bytes; 0 when the
// system does not tell.
uint64_t working_set_bytes();

}  // namespace quintet
