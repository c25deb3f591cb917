// No C++ exception leaves an entry point: the body of every call of the platform, every export of
// a module and every COM method boundary that can throw (it allocates, builds strings or fills
// containers) runs under one of these guards, which turn the exception into the call's own failure
// answer. std::bad_alloc is the call's out-of-memory answer; any other exception is a generic
// failure. The body's return type is the call's.
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "platform/winapi/errors.h"
#include "platform/winapi/types.h"

namespace platform {

template <typename Body> using GuardedResult = std::invoke_result_t<Body&>;

// Any answer: the body's, or the one given for running out of memory or for another exception.
template <typename Body>
GuardedResult<Body> GuardAnswer(GuardedResult<Body> outOfMemory, GuardedResult<Body> otherwise,
                                Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return outOfMemory;
    } catch (...) {
        return otherwise;
    }
}

// Any answer: the body's, or the one given for any exception.
template <typename Body> GuardedResult<Body> GuardAnswer(GuardedResult<Body> failure, Body&& body) noexcept {
    return GuardAnswer(failure, failure, std::forward<Body>(body));
}

// Entries without an answer (a module's attach, an emitter): an exception ends the body and the
// caller hears nothing of it.
template <typename Body> void GuardWithoutAnswer(Body&& body) noexcept {
    static_assert(std::is_void_v<GuardedResult<Body>>, "a call with an answer names its failure");
    try {
        body();
    } catch (...) {
    }
}

// Calls that fail with the last error set: FALSE, a null or invalid handle, a zero count.
template <typename Body>
GuardedResult<Body> GuardLastError(GuardedResult<Body> failure, Body&& body,
                                   DWORD outOfMemory = ERROR_NOT_ENOUGH_MEMORY) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        SetLastError(outOfMemory);
    } catch (...) {
        SetLastError(ERROR_GEN_FAILURE);
    }
    return failure;
}

// Calls without an answer: the failure is left in the last error.
template <typename Body> void GuardLastError(Body&& body) noexcept {
    static_assert(std::is_void_v<GuardedResult<Body>>, "a call with an answer names its failure");
    try {
        body();
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    } catch (...) {
        SetLastError(ERROR_GEN_FAILURE);
    }
}

// Calls that answer with their Win32 error (LSTATUS, DWORD); the registry's say ERROR_OUTOFMEMORY.
template <typename Body>
GuardedResult<Body> GuardError(Body&& body, DWORD outOfMemory = ERROR_NOT_ENOUGH_MEMORY) noexcept {
    using Result = GuardedResult<Body>;
    return GuardAnswer(static_cast<Result>(outOfMemory), static_cast<Result>(ERROR_GEN_FAILURE),
                       std::forward<Body>(body));
}

// COM calls.
template <typename Body> HRESULT GuardHresult(Body&& body) noexcept {
    static_assert(std::is_same_v<GuardedResult<Body>, HRESULT>, "a COM call answers an HRESULT");
    return GuardAnswer(E_OUTOFMEMORY, E_UNEXPECTED, std::forward<Body>(body));
}

} // namespace platform
