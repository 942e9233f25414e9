// Low-level failures: "Laufzeitfehler " and an R60nn text, exit status 255.
#pragma once

#include <cstdint>

namespace rp {

struct Process;

// Writes record 9AFFh (CR LF, "Laufzeitfehler ") and then record, e.g.
// message::kStackOverflow. No location text.
void writeLowLevelText(Process& p, uint16_t record);

// writeLowLevelText(), then the end through endProcess() with exit status
// 255. The last error code is left as it is, and no continue prompt follows.
[[noreturn]] void failLowLevel(Process& p, uint16_t record);

}  // namespace rp
