#pragma once
// Watches the operator-new calls this thread makes while a probe is alive: how
// many, and the largest request (so a test can show that a reader did not size
// a buffer from an untrusted count, or that a steady state allocates nothing).
//
// The replaced operators live in AllocationProbe.cpp, which a test executable
// lists among its own sources; as a member of the support library it would be
// pulled into every test and replace their allocator too.
#include <cstddef>

namespace TestSupport {

class AllocationProbe {
public:
    AllocationProbe();
    ~AllocationProbe();
    AllocationProbe(const AllocationProbe&) = delete;
    AllocationProbe& operator=(const AllocationProbe&) = delete;

    std::size_t Largest() const;
    long Count() const;
};

}  // namespace TestSupport
