// Between Memory.cpp, which holds what both systems share (the allocation seam, heap blocks,
// the counters), and the system's own file mappings and global blocks (MemoryPosix.cpp,
// Memory_win32.cpp).
#pragma once

namespace korvel::system {

// Views mapped now.
long MappedViews();

}  // namespace korvel::system
