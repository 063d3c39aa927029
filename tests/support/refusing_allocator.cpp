// Every form of the global operator new and delete, on malloc, refusing large blocks on
// a thread that asks for it (refusing_allocator.h).
#include "tests/support/refusing_allocator.h"

#include <cstdlib>
#include <new>

namespace {

// Blocks larger than this are refused on this thread; no limit by default.
thread_local std::size_t t_refuseOver = static_cast<std::size_t>(-1);

}  // namespace

// Every form of the global operator new and delete, so that none of them stays with the
// runtime's own (a block from one freed by the other is a mismatch to sanitizers).
void* operator new(std::size_t size) {
  if (size > t_refuseOver) throw std::bad_alloc();
  if (void* p = std::malloc(size != 0 ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t align) {
  if (size > t_refuseOver) throw std::bad_alloc();
  const std::size_t a = static_cast<std::size_t>(align);
  if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new[](std::size_t size, std::align_val_t align) { return ::operator new(size, align); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return ::operator new(size, tag);
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size, align);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t& tag) noexcept {
  return ::operator new(size, align, tag);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace tavro::testing {

RefuseAllocationsOver::RefuseAllocationsOver(std::size_t bytes) { t_refuseOver = bytes; }
RefuseAllocationsOver::~RefuseAllocationsOver() { t_refuseOver = static_cast<std::size_t>(-1); }

}  // namespace tavro::testing
