// A test's way to run out of memory: while a RefuseAllocationsOver lives, every block
// larger than its limit that the calling thread asks of the global operator new is
// refused (std::bad_alloc, or nullptr from the nothrow forms). A test binary that links
// refusing_allocator.cpp has every form of the global new and delete replaced.
#pragma once

#include <cstddef>

namespace tavro::testing {

class RefuseAllocationsOver {
 public:
  explicit RefuseAllocationsOver(std::size_t bytes);
  ~RefuseAllocationsOver();
  RefuseAllocationsOver(const RefuseAllocationsOver&) = delete;
  RefuseAllocationsOver& operator=(const RefuseAllocationsOver&) = delete;
};

}  // namespace tavro::testing
