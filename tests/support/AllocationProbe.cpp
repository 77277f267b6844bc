/*
 * Replaces the global allocation operators with versions over malloc and free that also keep a
 * count and a largest size while a probe is active. The numbers are per thread, not per probe, so
 * a thread should have one probe at a time and destroy it where it was made.
 */
#include "tests/support/AllocationProbe.h"

#include <cstdlib>
#include <new>

namespace {
thread_local bool g_active = false;
thread_local std::size_t g_largest = 0;
thread_local long g_count = 0;

void* Allocate(std::size_t size) {
    if (g_active) {
        // Counted before malloc runs, so a request that fails is recorded too.
        ++g_count;
        if (size > g_largest) g_largest = size;
    }
    // malloc may return null for zero bytes, but operator new must not, so one byte is requested
    // instead.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void* AllocateNoThrow(std::size_t size) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
}  // namespace

// Every form, so that each delete meets an allocation of ours.
void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return AllocateNoThrow(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return AllocateNoThrow(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace TestSupport {

AllocationProbe::AllocationProbe() {
    // Both numbers start afresh before counting is switched on.
    g_largest = 0;
    g_count = 0;
    g_active = true;
}
AllocationProbe::~AllocationProbe() {
    g_active = false;
}
std::size_t AllocationProbe::Largest() const {
    return g_largest;
}
long AllocationProbe::Count() const {
    return g_count;
}

}  // namespace TestSupport
