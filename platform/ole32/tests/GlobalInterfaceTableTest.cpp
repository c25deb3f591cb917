// The global interface table: an interface registered on one thread is used on another, and a
// revoked entry is gone with its reference.
#include <gtest/gtest.h>

#include "platform/atl/git_ptr.h"
#include "platform/ole32/activation.h"
#include "platform/ole32/apartment.h"
#include "platform/ole32/global_interface_table.h"
#include "testing/com/ComTestSupport.h"
#include "testing/com/TestObjects.h"

namespace {

using com_tests::NewLocalCounter;
using com_tests::RunOnThread;

// Puts each test's thread into the multithreaded apartment and gives it the table. The table is
// released before CoUninitialize, so no interface is used after the apartment has been left.
class GlobalInterfaceTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SUCCEEDED also accepts S_FALSE, the answer when the thread was already in this
        // apartment. That call is counted too, so the CoUninitialize in TearDown balances both
        // cases.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        ASSERT_EQ(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IGlobalInterfaceTable, reinterpret_cast<void**>(&m_table)),
                  S_OK);
    }
    void TearDown() override {
        // TearDown runs even when an assertion in SetUp failed, and then there may be no table to
        // release.
        if (m_table != nullptr) {
            m_table->Release();
        }
        CoUninitialize();
    }

    IGlobalInterfaceTable* m_table = nullptr;
};

// Follows one entry from registration through use on another thread to revocation. The destroyed
// flag shows at which step the last reference goes.
TEST_F(GlobalInterfaceTableTest, AnotherThreadGetsTheRegisteredInterface) {
    bool destroyed = false;
    ITestCounter* counter = NewLocalCounter(&destroyed);
    DWORD cookie = 0;
    ASSERT_EQ(m_table->RegisterInterfaceInGlobal(counter, IID_ITestCounter, &cookie), S_OK);
    EXPECT_NE(cookie, 0u);
    // Gives up the test's own reference, so that from here on the table's entry alone keeps the
    // counter alive.
    counter->Release();
    // The table's reference keeps the object.
    EXPECT_FALSE(destroyed);

    LONG seen = 0;
    HRESULT fetched = E_FAIL;
    RunOnThread([&] {
        const HRESULT initialised = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        ITestCounter* mine = nullptr;
        // Each successful fetch hands out a reference of its own, which this thread releases after
        // use. The entry stays registered and can be fetched again.
        fetched = m_table->GetInterfaceFromGlobal(cookie, IID_ITestCounter, reinterpret_cast<void**>(&mine));
        if (SUCCEEDED(fetched)) {
            mine->Increment(&seen);
            mine->Release();
        }
        if (SUCCEEDED(initialised)) {
            CoUninitialize();
        }
    });
    EXPECT_EQ(fetched, S_OK);
    EXPECT_EQ(seen, 1);

    // The entry held the last reference, so the counter is destroyed within this call.
    EXPECT_EQ(m_table->RevokeInterfaceFromGlobal(cookie), S_OK);
    EXPECT_TRUE(destroyed);
    // Starts non-null so that the check below proves the failed fetch cleared it.
    void* stale = reinterpret_cast<void*>(1);
    EXPECT_EQ(m_table->GetInterfaceFromGlobal(cookie, IID_ITestCounter, &stale), E_INVALIDARG);
    EXPECT_EQ(stale, nullptr);
    EXPECT_EQ(m_table->RevokeInterfaceFromGlobal(cookie), E_INVALIDARG);
}

// Covers refused arguments and then the case of one object registered twice.
TEST_F(GlobalInterfaceTableTest, RefusesWhatItCannotHold) {
    ITestCounter* counter = NewLocalCounter();
    DWORD cookie = 7;
    // The counter does not implement this interface. The cookie starts at 7 and must come back as
    // 0, so that a caller cannot take an old value for a valid entry.
    EXPECT_EQ(m_table->RegisterInterfaceInGlobal(counter, IID_IGlobalInterfaceTable, &cookie), E_NOINTERFACE);
    EXPECT_EQ(cookie, 0u);
    EXPECT_EQ(m_table->RegisterInterfaceInGlobal(nullptr, IID_ITestCounter, &cookie), E_INVALIDARG);
    EXPECT_EQ(m_table->RegisterInterfaceInGlobal(counter, IID_ITestCounter, nullptr), E_INVALIDARG);
    EXPECT_EQ(m_table->GetInterfaceFromGlobal(0, IID_ITestCounter, nullptr), E_INVALIDARG);

    DWORD first = 0;
    DWORD second = 0;
    // The same object and interface again make a second entry with a cookie and a reference of its
    // own. Revoking the first must therefore leave the second revocable.
    ASSERT_EQ(m_table->RegisterInterfaceInGlobal(counter, IID_ITestCounter, &first), S_OK);
    ASSERT_EQ(m_table->RegisterInterfaceInGlobal(counter, IID_ITestCounter, &second), S_OK);
    EXPECT_NE(first, second);
    EXPECT_EQ(m_table->RevokeInterfaceFromGlobal(first), S_OK);
    EXPECT_EQ(m_table->RevokeInterfaceFromGlobal(second), S_OK);
    counter->Release();
}

TEST(GlobalInterfaceTableApartmentTest, ThreadThatCannotUseComGetsNothing) {
    // Only a single-threaded apartment exists, so an uninitialised thread has no implicit one.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    IGlobalInterfaceTable* table = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IGlobalInterfaceTable, reinterpret_cast<void**>(&table)),
              S_OK);
    ITestCounter* counter = NewLocalCounter();
    DWORD cookie = 0;
    ASSERT_EQ(table->RegisterInterfaceInGlobal(counter, IID_ITestCounter, &cookie), S_OK);

    HRESULT fetched = S_OK;
    RunOnThread([&] {
        void* object = nullptr;
        // The cookie is valid, so the refusal can only come from the calling thread having no
        // apartment.
        fetched = table->GetInterfaceFromGlobal(cookie, IID_ITestCounter, &object);
    });
    EXPECT_EQ(fetched, CO_E_NOTINITIALIZED);

    EXPECT_EQ(table->RevokeInterfaceFromGlobal(cookie), S_OK);
    counter->Release();
    table->Release();
    CoUninitialize();
}

// The smart pointer wraps the table: Attach registers, CopyTo fetches, and the destructor revokes.
// The inner block sets the moment at which it goes.
TEST_F(GlobalInterfaceTableTest, GitPointerRegistersCopiesAndRevokesWhenItGoes) {
    bool destroyed = false;
    ITestCounter* counter = NewLocalCounter(&destroyed);
    DWORD cookie = 0;
    {
        CComGITPtr<ITestCounter> held;
        EXPECT_EQ(held.GetCookie(), 0u);
        ASSERT_EQ(held.Attach(counter), S_OK);
        cookie = held.GetCookie();
        EXPECT_NE(cookie, 0u);
        // Attach does not take over the caller's reference. After this release the counter lives
        // only through the table entry that held stands for.
        counter->Release();

        LONG seen = 0;
        RunOnThread([&] {
            // The new thread initialises COM for itself, because CopyTo has to fetch from the
            // table on the thread that will use the interface.
            CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            ITestCounter* mine = nullptr;
            if (SUCCEEDED(held.CopyTo(&mine))) {
                mine->Increment(&seen);
                mine->Release();
            }
            CoUninitialize();
        });
        EXPECT_EQ(seen, 1);
        EXPECT_FALSE(destroyed);
    }
    // Leaving the block revoked the entry and with it the last reference. The saved cookie must
    // then be refused like any revoked one.
    EXPECT_TRUE(destroyed);
    void* stale = nullptr;
    EXPECT_EQ(m_table->GetInterfaceFromGlobal(cookie, IID_ITestCounter, &stale), E_INVALIDARG);
}

} // namespace
