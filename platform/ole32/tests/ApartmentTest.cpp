// Apartment bookkeeping per thread, the implicit multithreaded apartment, and the process-wide
// settings recorded once.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/advapi32/security_descriptor.h"
#include "platform/kernel32/os_version.h"
#include "platform/ole32/activation.h"
#include "platform/ole32/apartment.h"
#include "platform/ole32/com_security.h"
#include "platform/ole32/global_interface_table.h"
#include "testing/com/ComTestSupport.h"

namespace {

using com_tests::RunOnThread;
using platform::ApartmentKind;
using platform::CurrentApartment;

// Whether the calling thread can create the table, the one class that needs no registration.
HRESULT CreateTable() {
    // The result code is the point: S_OK when the thread has an apartment, its own or the implicit
    // one, and CO_E_NOTINITIALIZED when it has none. The object itself is given back at once.
    IUnknown* table = nullptr;
    const HRESULT hr = CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_IUnknown, reinterpret_cast<void**>(&table));
    if (table != nullptr) {
        table->Release();
    }
    return hr;
}

// Runs on a new thread, whose count starts at zero whatever the test's own thread has done before.
TEST(ApartmentTest, CountsInitialisationsPerThreadAndRefusesAChangeOfMode) {
    RunOnThread([] {
        EXPECT_EQ(CurrentApartment(), ApartmentKind::None);
        EXPECT_EQ(CreateTable(), CO_E_NOTINITIALIZED);

        EXPECT_EQ(CoInitialize(nullptr), S_OK);
        EXPECT_EQ(CurrentApartment(), ApartmentKind::SingleThreaded);
        // The same mode again is counted and answered with S_FALSE. COINIT_DISABLE_OLE1DDE is only
        // an option and does not make the mode a different one.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE), S_FALSE);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
        EXPECT_EQ(CreateTable(), S_OK);

        // Two counted initialisations; the refused one counts for nothing.
        CoUninitialize();
        EXPECT_EQ(CurrentApartment(), ApartmentKind::SingleThreaded);
        CoUninitialize();
        EXPECT_EQ(CurrentApartment(), ApartmentKind::None);
        // One call more than was initialised. It must not take the count below zero, or the next
        // CoInitializeEx would not start a new apartment with S_OK.
        CoUninitialize();

        // The mode is fixed only while the thread is in an apartment. After leaving completely,
        // the same thread may choose the other one.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        EXPECT_EQ(CurrentApartment(), ApartmentKind::MultiThreaded);
        CoUninitialize();
        EXPECT_EQ(CurrentApartment(), ApartmentKind::None);

        int reserved = 0;
        // The reserved pointer must be null, and 0x100 is no COINIT flag. Both calls are refused
        // before they change the thread's state, as the last check shows.
        EXPECT_EQ(CoInitializeEx(&reserved, COINIT_MULTITHREADED), E_INVALIDARG);
        EXPECT_EQ(CoInitializeEx(nullptr, 0x100), E_INVALIDARG);
        EXPECT_EQ(CurrentApartment(), ApartmentKind::None);
    });
}

// While this thread is in the multithreaded apartment, a thread that never initialised COM can use
// it implicitly. Once the apartment has ended, a thread in the same position is refused.
TEST(ApartmentTest, UninitialisedThreadsShareTheMultithreadedApartmentWhileItExists) {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    ApartmentKind seen = ApartmentKind::None;
    HRESULT created = E_FAIL;
    RunOnThread([&] {
        seen = CurrentApartment();
        created = CreateTable();
    });
    EXPECT_EQ(seen, ApartmentKind::ImplicitMultiThreaded);
    EXPECT_EQ(created, S_OK);
    // This thread was the apartment's only explicit member, so its leaving ends the apartment for
    // implicit users as well.
    CoUninitialize();

    RunOnThread([&] { created = CreateTable(); });
    EXPECT_EQ(created, CO_E_NOTINITIALIZED);
}

// The thread ends without calling CoUninitialize. This thread is not initialised itself, so it
// would go on seeing the implicit apartment if the ended thread still counted as a member.
TEST(ApartmentTest, ThreadEndingInTheApartmentLeavesIt) {
    RunOnThread([] { EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK); });
    // The thread's state may go a moment after its handle was signalled.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (CurrentApartment() != ApartmentKind::None && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::yield();
    }
    EXPECT_EQ(CurrentApartment(), ApartmentKind::None);
}

// Stricter than the test before it, since nothing is polled: the apartment must be left before the
// handle is signalled. Two initialisations stay unmatched, so the thread's whole count has to be
// given up, not just one.
TEST(ApartmentTest, ThreadHasLeftTheApartmentWhenItsHandleIsSignalled) {
    // RunOnThread returns once the thread's handle is signalled.
    RunOnThread([] {
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
    });
    EXPECT_EQ(CurrentApartment(), ApartmentKind::None);
}

TEST(ApartmentTest, EndingTheThreadsApartmentLeavesItWhateverItsCount) {
    RunOnThread([] {
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
        // Does in one call what would take two CoUninitialize calls here, because both
        // initialisations were counted.
        platform::EndThreadApartment();
        EXPECT_EQ(CurrentApartment(), ApartmentKind::None);
    });
}

// The order of the calls carries the test: without an apartment nothing is accepted, a bad
// descriptor is refused and does not use up the one chance, the first good call is recorded, and a
// later one is too late.
TEST(ComSecurityTest, RecordsTheFirstCallAndRefusesLaterOnes) {
    EXPECT_EQ(CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_PKT,
                                   RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr),
              CO_E_NOTINITIALIZED);
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    SECURITY_DESCRIPTOR descriptor{};
    // The valid revision is 1, so this descriptor fails validation. InitializeSecurityDescriptor
    // puts it right below.
    descriptor.Revision = 2;
    EXPECT_EQ(CoInitializeSecurity(&descriptor, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_PKT,
                                   RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr),
              E_INVALIDARG);
    ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
    // The settings belong to the whole process, so S_OK depends on no earlier test in this process
    // having recorded any.
    EXPECT_EQ(CoInitializeSecurity(&descriptor, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_PKT,
                                   RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr),
              S_OK);
    // Uses other levels than the recorded call, so that an overwrite would show in the values read
    // back below.
    EXPECT_EQ(CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_NONE,
                                   RPC_C_IMP_LEVEL_IDENTIFY, nullptr, EOAC_NONE, nullptr),
              RPC_E_TOO_LATE);
    const auto recorded = platform::RecordedComSecurity();
    ASSERT_TRUE(recorded.has_value());
    EXPECT_TRUE(recorded->hadDescriptor);
    EXPECT_EQ(recorded->authenticationServices, -1);
    EXPECT_EQ(recorded->authenticationLevel, RPC_C_AUTHN_LEVEL_PKT);
    EXPECT_EQ(recorded->impersonationLevel, RPC_C_IMP_LEVEL_IMPERSONATE);
    EXPECT_EQ(recorded->capabilities, EOAC_NONE);
    CoUninitialize();
}

TEST(OsVersionTest, ReportsVersionSixOrLaterInBothRecords) {
    OSVERSIONINFOEXW extended{};
    extended.dwOSVersionInfoSize = sizeof(extended);
    // The extended record begins with the basic one's fields, hence the cast. The size field tells
    // the function which of the two it was given and must be set before the call.
    ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&extended)));
    EXPECT_GE(extended.dwMajorVersion, 6u);
    EXPECT_EQ(extended.dwPlatformId, VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(extended.dwOSVersionInfoSize, sizeof(extended));

    OSVERSIONINFOW basic{};
    basic.dwOSVersionInfoSize = sizeof(basic);
    ASSERT_TRUE(GetVersionExW(&basic));
    EXPECT_EQ(basic.dwMajorVersion, extended.dwMajorVersion);
    EXPECT_EQ(basic.dwMinorVersion, extended.dwMinorVersion);

    OSVERSIONINFOW wrong{};
    // Four bytes short of the basic record, so it matches neither size. The call must fail and
    // leave the rest untouched, which is why the major version is still 0.
    wrong.dwOSVersionInfoSize = sizeof(wrong) - 4;
    EXPECT_FALSE(GetVersionExW(&wrong));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(wrong.dwMajorVersion, 0u);
}

} // namespace
