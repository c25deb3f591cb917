// Running out of memory on purpose: while a scope is alive, the calling thread's allocations
// through operator new fail from a given one on. A test binary that uses it replaces the global
// operator new and delete with the ones beside it.
#pragma once

namespace testing_support {

class FailAllocations {
public:
    // The first `allowed` allocations of this thread succeed, every later one throws bad_alloc.
    explicit FailAllocations(long allowed);
    ~FailAllocations();
    FailAllocations(const FailAllocations&) = delete;
    FailAllocations& operator=(const FailAllocations&) = delete;

    // Whether an allocation was refused in the scope.
    bool Refused() const;
};

} // namespace testing_support
