#pragma once
// Records the largest single operator-new request made on this thread while a
// probe is alive, so a test can show that a reader did not size a buffer from an
// untrusted count.
#include <cstddef>

namespace TestSupport {

class AllocationProbe {
public:
    AllocationProbe();
    ~AllocationProbe();
    AllocationProbe(const AllocationProbe&) = delete;
    AllocationProbe& operator=(const AllocationProbe&) = delete;

    std::size_t Largest() const;
};

}  // namespace TestSupport
