// The entry guard: each of its forms answers the body's result, or its failure, without throwing.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <new>
#include <stdexcept>

#include "platform/core/entry_guard.h"

namespace {

// What a body does inside the guard.
enum class Outcome { Answers, RunsOutOfMemory, ThrowsOther };

// Returns quietly for Answers, so the body goes on to its own result, and throws for the other two
// outcomes. There are two kinds of exception because most forms tell them apart: Bool leaves
// ERROR_NOT_ENOUGH_MEMORY for bad_alloc and ERROR_GEN_FAILURE for the runtime_error.
void Happen(Outcome outcome) {
    if (outcome == Outcome::RunsOutOfMemory) {
        throw std::bad_alloc();
    }
    if (outcome == Outcome::ThrowsOther) {
        throw std::runtime_error("unexpected");
    }
}

// Planted as the last error before each call. Reading it back shows that the form wrote nothing; a
// planted 0 could not tell that from a form that sets ERROR_SUCCESS.
constexpr DWORD kUntouched = 0xDEADu;

// One row of the table: the adapter to call, what its body does, and the two things a caller can
// see afterwards. Answers are widened to long long so that BOOL, HANDLE, LONG and HRESULT results
// go through one comparison.
struct GuardCase {
    const char* form;
    Outcome outcome;
    std::function<long long(Outcome)> call; // the guarded call's answer, widened
    long long expected;
    DWORD lastError; // kUntouched where the form leaves the last error alone
};

// Never used as a real handle, only compared. It has to differ from both failure answers, null and
// INVALID_HANDLE_VALUE, or a failed call would look like a finished one.
const HANDLE kHandle = reinterpret_cast<HANDLE>(std::uintptr_t{0x40});

long long Bool(Outcome o) {
    return platform::GuardLastError(FALSE, [&] {
        Happen(o);
        return TRUE;
    });
}
long long Handle(Outcome o) {
    return reinterpret_cast<long long>(platform::GuardLastError(HANDLE{}, [&] {
        Happen(o);
        return kHandle;
    }));
}
// The third argument replaces the code left for bad_alloc, here ERROR_OUTOFMEMORY; the table shows
// that other exceptions still leave ERROR_GEN_FAILURE.
long long Invalid(Outcome o) {
    return reinterpret_cast<long long>(platform::GuardLastError(
        INVALID_HANDLE_VALUE,
        [&] {
            Happen(o);
            return kHandle;
        },
        ERROR_OUTOFMEMORY));
}
// This form has no answer to compare, so the fixed 0 matches in each row and only the last error
// tells the outcomes apart.
long long Nothing(Outcome o) {
    platform::GuardLastError([&] { Happen(o); });
    return 0;
}
// The error number is itself the answer here, so the last error must stay untouched. The body
// answers a nonzero code to show that a finished body's own error is passed on and not turned into
// success.
long long Status(Outcome o) {
    return platform::GuardError(
        [&]() -> LONG {
            Happen(o);
            return ERROR_MORE_DATA;
        },
        ERROR_OUTOFMEMORY);
}
long long Error(Outcome o) {
    return platform::GuardError([&]() -> DWORD {
        Happen(o);
        return ERROR_SUCCESS;
    });
}
// S_FALSE is a success code other than S_OK, so a guard that flattened success to S_OK would fail
// the row.
long long Hresult(Outcome o) {
    return platform::GuardHresult([&] {
        Happen(o);
        return S_FALSE;
    });
}
// The first value answers bad_alloc and the second any other exception: -1 and -2 in the table.
long long Answer(Outcome o) {
    return platform::GuardAnswer(-1, -2, [&] {
        Happen(o);
        return 7;
    });
}
// With a single failure value both kinds of exception answer -3.
long long OneAnswer(Outcome o) {
    return platform::GuardAnswer(-3, [&] {
        Happen(o);
        return 7;
    });
}
// 1 when the body ran to its end, 0 when the guard ended it.
long long Silent(Outcome o) {
    long long finished = 0;
    platform::GuardWithoutAnswer([&] {
        Happen(o);
        finished = 1;
    });
    return finished;
}

// INVALID_HANDLE_VALUE is the pointer form of -1, which is what the cast in Invalid gives back.
constexpr long long kInvalid = -1;
// The number behind kHandle; the two must change together.
const long long kHandleValue = 0x40;

TEST(EntryGuard, EachFormAnswersTheBodyOrItsFailureWithoutThrowing) {
    const GuardCase cases[] = {
        {"BOOL", Outcome::Answers, Bool, TRUE, kUntouched},
        {"BOOL", Outcome::RunsOutOfMemory, Bool, FALSE, ERROR_NOT_ENOUGH_MEMORY},
        {"BOOL", Outcome::ThrowsOther, Bool, FALSE, ERROR_GEN_FAILURE},
        {"HANDLE", Outcome::Answers, Handle, kHandleValue, kUntouched},
        {"HANDLE", Outcome::RunsOutOfMemory, Handle, 0, ERROR_NOT_ENOUGH_MEMORY},
        {"HANDLE", Outcome::ThrowsOther, Handle, 0, ERROR_GEN_FAILURE},
        {"INVALID_HANDLE_VALUE", Outcome::RunsOutOfMemory, Invalid, kInvalid, ERROR_OUTOFMEMORY},
        {"INVALID_HANDLE_VALUE", Outcome::ThrowsOther, Invalid, kInvalid, ERROR_GEN_FAILURE},
        {"void", Outcome::Answers, Nothing, 0, kUntouched},
        {"void", Outcome::RunsOutOfMemory, Nothing, 0, ERROR_NOT_ENOUGH_MEMORY},
        {"void", Outcome::ThrowsOther, Nothing, 0, ERROR_GEN_FAILURE},
        {"LSTATUS", Outcome::Answers, Status, ERROR_MORE_DATA, kUntouched},
        {"LSTATUS", Outcome::RunsOutOfMemory, Status, ERROR_OUTOFMEMORY, kUntouched},
        {"LSTATUS", Outcome::ThrowsOther, Status, ERROR_GEN_FAILURE, kUntouched},
        {"DWORD", Outcome::Answers, Error, ERROR_SUCCESS, kUntouched},
        {"DWORD", Outcome::RunsOutOfMemory, Error, ERROR_NOT_ENOUGH_MEMORY, kUntouched},
        {"HRESULT", Outcome::Answers, Hresult, S_FALSE, kUntouched},
        {"HRESULT", Outcome::RunsOutOfMemory, Hresult, E_OUTOFMEMORY, kUntouched},
        {"HRESULT", Outcome::ThrowsOther, Hresult, E_UNEXPECTED, kUntouched},
        {"answer", Outcome::Answers, Answer, 7, kUntouched},
        {"answer", Outcome::RunsOutOfMemory, Answer, -1, kUntouched},
        {"answer", Outcome::ThrowsOther, Answer, -2, kUntouched},
        {"one answer", Outcome::Answers, OneAnswer, 7, kUntouched},
        {"one answer", Outcome::RunsOutOfMemory, OneAnswer, -3, kUntouched},
        {"one answer", Outcome::ThrowsOther, OneAnswer, -3, kUntouched},
        {"no answer", Outcome::Answers, Silent, 1, kUntouched},
        {"no answer", Outcome::RunsOutOfMemory, Silent, 0, kUntouched},
        {"no answer", Outcome::ThrowsOther, Silent, 0, kUntouched},
    };
    for (const GuardCase& c : cases) {
        // Set anew for each row, since a failing row before it leaves its own code behind.
        SetLastError(kUntouched);
        EXPECT_EQ(c.call(c.outcome), c.expected) << c.form << " outcome " << static_cast<int>(c.outcome);
        EXPECT_EQ(GetLastError(), c.lastError) << c.form << " outcome " << static_cast<int>(c.outcome);
    }
}

} // namespace
