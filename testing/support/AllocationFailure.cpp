// The replaced operator new, and FailAllocations' scope on the calling thread.
#include "testing/support/AllocationFailure.h"

#include <cstdlib>
#include <new>

namespace {

// Allocations still allowed on this thread; negative while no scope is alive.
thread_local long t_allowed = -1;
// Stays as it is when a scope ends; only the next FailAllocations constructor clears it.
thread_local bool t_refused = false;

// With t_allowed at 2, two calls succeed and bring it to 0; the third throws and leaves it at 0,
// so later ones keep failing until the scope ends.
void* Allocate(std::size_t size) {
    if (t_allowed == 0) {
        t_refused = true;
        throw std::bad_alloc();
    }
    if (t_allowed > 0) {
        --t_allowed;
    }
    // malloc(0) may return null, which would pass for exhausted memory, so a zero size asks for
    // one byte.
    if (void* memory = std::malloc(size != 0 ? size : 1)) {
        return memory;
    }
    // A genuine malloc failure leaves t_refused alone, so Refused reports deliberate refusals
    // only.
    throw std::bad_alloc();
}

} // namespace

namespace testing_support {

FailAllocations::FailAllocations(long allowed) {
    // A negative count would read as "no scope", so it becomes 0 and the first allocation already
    // fails.
    t_allowed = allowed < 0 ? 0 : allowed;
    t_refused = false;
}

FailAllocations::~FailAllocations() {
    t_allowed = -1;
}

bool FailAllocations::Refused() const {
    return t_refused;
}

} // namespace testing_support

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}

// Counts against the scope like the throwing form; the exception must be caught here, as leaving a
// noexcept function would terminate the program.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
