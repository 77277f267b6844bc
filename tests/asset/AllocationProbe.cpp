/*
 * Replaces the global allocation functions of the program so that the size of requests can be
 * observed. Every form of new ends in Allocate, which notes the largest size while a probe is
 * active on the calling thread. Every form of delete ends in free, matching the malloc used there.
 * The state is per thread and not per probe, so a new probe starts again from zero.
 */
#include "tests/asset/AllocationProbe.h"

#include <cstdlib>
#include <new>

namespace {
thread_local bool g_active = false;
thread_local std::size_t g_largest = 0;

void* Allocate(std::size_t size) {
    // Noted before malloc runs, so a request that fails is recorded too.
    if (g_active && size > g_largest) g_largest = size;
    // malloc(0) may return null, which would wrongly be reported as bad_alloc.
    if (size == 0) size = 1;
    if (void* p = std::malloc(size)) return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
// The nothrow forms too, so that every plain delete meets an allocation of ours.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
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

namespace TestSupport {

AllocationProbe::AllocationProbe() {
    g_largest = 0;
    g_active = true;
}
AllocationProbe::~AllocationProbe() {
    g_active = false;
}
std::size_t AllocationProbe::Largest() const {
    return g_largest;
}

}  // namespace TestSupport
