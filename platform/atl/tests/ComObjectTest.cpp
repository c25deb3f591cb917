// The object helpers of server modules: reference counting and identity, FinalConstruct, the
// class factory's aggregation rule and LockServer, and the _com_ptr_t smart pointer.
#include <gtest/gtest.h>

#include "platform/comsupp/com_ptr.h"
#include "platform/ole32/apartment.h"
#include "platform/ole32/class_factory.h"
#include "platform/ole32/global_interface_table.h"
#include "testing/com/ComTestSupport.h"
#include "testing/com/TestObjects.h"

namespace {

using com_tests::LocalCounter;
using com_tests::NewLocalCounter;

// Checks object lifetimes from the outside through two signs: a flag that the test object sets
// when it is destroyed, and the ServerLocks count, which living objects and factories raise. The
// object and factory tests balance their references by hand and read these signs after the steps
// that matter, while the smart pointer tests leave the releasing to scopes and assignments. The
// two pointer types made here tie an interface to its IID, which is what lets a conversion query
// for it.
_COM_SMARTPTR_TYPEDEF(ITestCounter, IID_ITestCounter);
_COM_SMARTPTR_TYPEDEF(IGlobalInterfaceTable, IID_IGlobalInterfaceTable);

TEST(ComObjectTest, LivesUntilItsLastReferenceAndHoldsAServerLock) {
    platform::ServerLocks locks;
    bool destroyed = false;
    ITestCounter* counter = nullptr;
    ASSERT_EQ(platform::ComObject<LocalCounter>::CreateInstance(
                  &locks, nullptr, IID_ITestCounter, reinterpret_cast<void**>(&counter), &destroyed),
              S_OK);
    EXPECT_EQ(locks.Count(), 1);
    IUnknown* identity = nullptr;
    ASSERT_EQ(counter->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    IUnknown* again = nullptr;
    ASSERT_EQ(counter->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&again)), S_OK);
    EXPECT_EQ(identity, again);
    // Starts as a non-null value, so the check below proves that a failed query clears the output
    // rather than leaving it alone.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(counter->QueryInterface(IID_IClassFactory, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);

    again->Release();
    identity->Release();
    // The two identity references are gone, but the one from CreateInstance still keeps the object
    // alive.
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(counter->Release(), 0u);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(locks.Count(), 0);
}

class Refusing : public LocalCounter {
public:
    explicit Refusing(bool* destroyed) : LocalCounter(destroyed) {}
    // Fails after the object has been constructed, so CreateInstance has to undo a half-finished
    // creation and pass this code on to its caller.
    HRESULT FinalConstruct() { return E_OUTOFMEMORY; }
};

TEST(ComObjectTest, FailedFinalConstructDestroysTheObject) {
    platform::ServerLocks locks;
    bool destroyed = false;
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(
        platform::ComObject<Refusing>::CreateInstance(&locks, nullptr, IID_ITestCounter, &object, &destroyed),
        E_OUTOFMEMORY);
    EXPECT_EQ(object, nullptr);
    // The caller got no pointer it could release, so the flag and the count of 0 together show
    // that CreateInstance destroyed the object and gave its lock back.
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(locks.Count(), 0);
}

// The count runs 1 for the factory, 2 after LockServer(TRUE), 1 after LockServer(FALSE), 2 with a
// created object, and 0 once object and factory are released.
TEST(ClassFactoryTest, CountsAsALockWhileItLivesAndRefusesAggregationOfOtherInterfaces) {
    platform::ServerLocks locks;
    IClassFactory* factory = nullptr;
    ASSERT_EQ(platform::ClassFactory::Create(&platform::ComObject<LocalCounter>::Create, &locks,
                                             IID_IClassFactory, reinterpret_cast<void**>(&factory)),
              S_OK);
    EXPECT_EQ(locks.Count(), 1);
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(locks.Count(), 2);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);

    // Any object stands in for an outer one: the refusal comes before it is used.
    void* object = reinterpret_cast<void*>(1);
    // COM allows an outer object only when IUnknown is requested, because the outer object needs
    // the inner one's own IUnknown. Asking for ITestCounter with an outer object is therefore
    // refused.
    EXPECT_EQ(factory->CreateInstance(factory, IID_ITestCounter, &object), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_ITestCounter, nullptr), E_POINTER);

    ASSERT_EQ(factory->CreateInstance(nullptr, IID_ITestCounter, &object), S_OK);
    EXPECT_EQ(locks.Count(), 2);
    static_cast<ITestCounter*>(object)->Release();
    factory->Release();
    EXPECT_EQ(locks.Count(), 0);
}

TEST(ComPtrTest, HoldsOneReferenceThroughCopiesAssignmentsAndDetach) {
    bool destroyed = false;
    ITestCounter* raw = NewLocalCounter(&destroyed);
    {
        // The false takes over the reference that NewLocalCounter returned instead of adding one.
        // With true the count would never fall to 0 and the last check would fail.
        ITestCounterPtr first(raw, false);
        ITestCounterPtr copy = first;
        ITestCounterPtr assigned;
        assigned = copy;
        EXPECT_EQ(assigned.GetInterfacePtr(), raw);
        LONG value = 0;
        EXPECT_EQ(assigned->Increment(&value), S_OK);
        EXPECT_EQ(value, 1);

        // Three pointers hold a reference at this point. Detach moves the one of copy into the raw
        // pointer without a Release, and Attach takes it over without an AddRef, so after first
        // and assigned are cleared reattached holds the last one and frees the object at the end
        // of the scope.
        ITestCounter* detached = copy.Detach();
        EXPECT_EQ(copy, nullptr);
        ITestCounterPtr reattached;
        reattached.Attach(detached);
        first = nullptr;
        assigned = nullptr;
        EXPECT_FALSE(destroyed);
    }
    EXPECT_TRUE(destroyed);
}

TEST(ComPtrTest, ConvertsByQueryInterfaceAndThrowsWhenUsedEmpty) {
    ITestCounterPtr counter(NewLocalCounter(), false);
    _com_ptr_t<_com_IIID<IUnknown, &IID_IUnknown>> unknown(counter);
    EXPECT_TRUE(unknown);
    // The conversion to a raw pointer adds no reference; raw is valid only as long as unknown
    // holds the object.
    IUnknown* raw = unknown;
    ITestCounterPtr fromRaw(raw);
    EXPECT_EQ(fromRaw, counter.GetInterfacePtr());
    // The object has no such interface: the pointer stays empty, without an exception.
    IGlobalInterfaceTablePtr table(counter);
    EXPECT_FALSE(table);

    try {
        // The arrow operator throws on an empty pointer before any call is made, so the argument
        // does not matter.
        table->RevokeInterfaceFromGlobal(1);
        ADD_FAILURE() << "no exception";
    } catch (const _com_error& error) {
        EXPECT_EQ(error.Error(), E_POINTER);
    }

    // operator& gives up the reference held, for an [out] parameter.
    ITestCounter** out = &counter;
    EXPECT_EQ(*out, nullptr);
    EXPECT_FALSE(counter);
}

TEST(ComPtrTest, CreatesAnInstance) {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    IGlobalInterfaceTablePtr table;
    EXPECT_EQ(table.CreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER), S_OK);
    EXPECT_TRUE(table);
    ITestCounterPtr none;
    // The class can be created but does not offer ITestCounter, so the failure concerns the
    // interface and not the class.
    EXPECT_EQ(none.CreateInstance(CLSID_StdGlobalInterfaceTable), E_NOINTERFACE);
    // Released by hand because the variable outlives CoUninitialize; its destructor would
    // otherwise call Release after COM was shut down.
    table = nullptr;
    CoUninitialize();
    try {
        // A constructor cannot return an HRESULT, so the failure that CreateInstance reports as a
        // return value arrives here as an exception.
        IGlobalInterfaceTablePtr uninitialised(CLSID_StdGlobalInterfaceTable);
        ADD_FAILURE() << "no exception";
    } catch (const _com_error& error) {
        EXPECT_EQ(error.Error(), CO_E_NOTINITIALIZED);
    }
}

} // namespace
