// Session monikers: the console-session display name of a class parses into a moniker that binds
// to the class's class object; every other display name is a syntax error.
#include <gtest/gtest.h>

#include <string>

#include "platform/ole32/guid_strings.h"
#include "platform/ole32/moniker.h"
#include "testing/com/ComServerFixture.h"

namespace {

using com_tests::ComServerTest;

// The class in registry form without its braces: "5A1E0C01-7D3B-...".
std::u16string BareClass(REFCLSID clsid) {
    const std::u16string braced = platform::FormatGuid(clsid);
    // Skips the opening brace and drops two characters in total, so the 38 characters of a braced
    // GUID become 36.
    return braced.substr(1, braced.size() - 2);
}

std::u16string LowerCase(std::u16string text) {
    for (char16_t& c : text) {
        // Only ASCII capitals change, which is enough for hex digits: 'C' becomes 'C' - 'A' + 'a'
        // = 'c', while digits and hyphens pass through.
        if (c >= u'A' && c <= u'Z') {
            c = static_cast<char16_t>(c - u'A' + u'a');
        }
    }
    return text;
}

// Gives each test its own bind context on top of the COM server fixture. The base is set up first
// and torn down last, so the context lives entirely within its lifetime. CountThrough runs the
// whole path from display name to a working object, and the tests of refused input call the single
// steps themselves.
class MonikerTest : public ComServerTest {
protected:
    void SetUp() override {
        ComServerTest::SetUp();
        ASSERT_EQ(CreateBindCtx(0, &m_context), S_OK);
        ASSERT_NE(m_context, nullptr);
    }
    void TearDown() override {
        // TearDown also runs after a failed assertion in SetUp, when there may be no context to
        // release.
        if (m_context != nullptr) {
            m_context->Release();
        }
        ComServerTest::TearDown();
    }

    // Parses the name, binds it to the class object and makes a counter from it, as a caller
    // creates a class in the console session; the counter's first count, or 0 when any step failed.
    LONG CountThrough(const std::u16string& name) {
        ULONG eaten = 0;
        IMoniker* moniker = nullptr;
        if (MkParseDisplayName(m_context, name.c_str(), &eaten, &moniker) != S_OK) {
            return 0;
        }
        // The parser must report the whole name as consumed, including an optional closing colon.
        EXPECT_EQ(eaten, name.size());
        IClassFactory* factory = nullptr;
        const HRESULT bound =
            moniker->BindToObject(m_context, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
        // Released before the result is checked, so both the failing and the succeeding path drop
        // the moniker. The factory holds its own reference and stays usable; it is released the
        // same way below.
        moniker->Release();
        if (bound != S_OK) {
            return 0;
        }
        ITestCounter* counter = nullptr;
        const HRESULT made =
            factory->CreateInstance(nullptr, IID_ITestCounter, reinterpret_cast<void**>(&counter));
        factory->Release();
        if (made != S_OK) {
            return 0;
        }
        // A new counter's first increment gives 1, which leaves 0 free to mean that a step failed.
        LONG value = 0;
        counter->Increment(&value);
        counter->Release();
        return value;
    }

    IBindCtx* m_context = nullptr;
};

TEST_F(MonikerTest, ConsoleSessionNamesBindToTheClassObject) {
    const std::u16string bare = BareClass(CLSID_TestCounter);
    const std::u16string names[] = {
        u"Session:Console!clsid:" + bare,
        u"Session:0!clsid:" + bare,
        // Prefixes, the session word and the digits in any case; braces and a closing colon.
        u"session:CONSOLE!CLSID:" + LowerCase(bare),
        u"Session:Console!clsid:" + platform::FormatGuid(CLSID_TestCounter),
        u"Session:Console!clsid:" + bare + u":",
    };
    for (const std::u16string& name : names) {
        // A count of 1 for every spelling also shows that each name led to a fresh counter rather
        // than one shared with the previous round.
        EXPECT_EQ(CountThrough(name), 1) << platform::Utf16ToUtf8(name);
    }
    // Every object made is released again: the module may unload.
    EXPECT_EQ(com_tests::ServerLocks(), 0);
}

TEST_F(MonikerTest, OtherDisplayNamesAreSyntaxErrors) {
    const std::u16string bare = BareClass(CLSID_TestCounter);
    // Most of these are one step away from a valid name. Session "00" shows that the digits are
    // not read as a number equal to 0, and the class is tried one character short, one too long
    // and with an unclosed brace.
    const std::u16string names[] = {
        u"",
        u"clsid:" + bare,
        u"Session:Console",
        u"Session:Console!",
        u"Session:1!clsid:" + bare,
        u"Session:00!clsid:" + bare,
        u"Session:Consoles!clsid:" + bare,
        u"Session:Console!clsid:",
        u"Session:Console!clsid:" + bare.substr(1),
        u"Session:Console!clsid:" + bare + u"0",
        u"Session:Console!clsid:" + bare + u"::",
        u"Session:Console!clsid:{" + bare,
        u"Session:Console!progid:" + bare,
        u"Session:Console!clsid:TestCounter.1",
        u"Unknown:Console!clsid:" + bare,
        u" Session:Console!clsid:" + bare,
    };
    for (const std::u16string& name : names) {
        // Both outputs start with values the parser must overwrite, 99 and a non-null pointer, so
        // a failure that left them untouched would be noticed. The pointer is only compared, never
        // followed.
        ULONG eaten = 99;
        IMoniker* moniker = reinterpret_cast<IMoniker*>(this);
        EXPECT_EQ(MkParseDisplayName(m_context, name.c_str(), &eaten, &moniker), MK_E_SYNTAX)
            << platform::Utf16ToUtf8(name);
        EXPECT_EQ(moniker, nullptr);
        EXPECT_EQ(eaten, 0u);
    }
}

TEST_F(MonikerTest, AnUnregisteredClassParsesButDoesNotBind) {
    const CLSID unknown = {0x5A1E0CFF, 0x7D3B, 0x4C2A, {0x9E, 0x11, 0x3F, 0x60, 0x2B, 0x8D, 0x41, 0xFF}};
    const std::u16string name = u"Session:Console!clsid:" + BareClass(unknown);
    ULONG eaten = 0;
    IMoniker* moniker = nullptr;
    ASSERT_EQ(MkParseDisplayName(m_context, name.c_str(), &eaten, &moniker), S_OK);
    // Binding answers as activation does for the class (REGDB_E_CLASSNOTREG on Windows).
    void* direct = nullptr;
    // Direct activation supplies the expected error, so the test compares the two routes instead
    // of fixing one code for every platform.
    const HRESULT activation = CoGetClassObject(unknown, CLSCTX_ALL, nullptr, IID_IClassFactory, &direct);
    ASSERT_TRUE(FAILED(activation));
    // Starts non-null so that the check below proves a failed bind clears its output.
    void* factory = this;
    EXPECT_EQ(moniker->BindToObject(m_context, nullptr, IID_IClassFactory, &factory), activation);
    EXPECT_EQ(factory, nullptr);

    // So does a registered class that its module does not serve.
    const std::u16string unserved = u"Session:Console!clsid:" + BareClass(CLSID_TestUnserved);
    IMoniker* second = nullptr;
    ASSERT_EQ(MkParseDisplayName(m_context, unserved.c_str(), &eaten, &second), S_OK);
    EXPECT_EQ(second->BindToObject(m_context, nullptr, IID_IClassFactory, &factory),
              CLASS_E_CLASSNOTAVAILABLE);
    second->Release();
    moniker->Release();
}

TEST_F(MonikerTest, BadArgumentsAreRefused) {
    const std::u16string name = u"Session:Console!clsid:" + BareClass(CLSID_TestCounter);
    ULONG eaten = 0;
    IMoniker* moniker = nullptr;
    // Each call spoils one argument and keeps the others valid, so the refusal can only come from
    // that argument.
    EXPECT_EQ(MkParseDisplayName(nullptr, name.c_str(), &eaten, &moniker), E_INVALIDARG);
    EXPECT_EQ(MkParseDisplayName(m_context, nullptr, &eaten, &moniker), E_INVALIDARG);
    EXPECT_EQ(MkParseDisplayName(m_context, name.c_str(), nullptr, &moniker), E_INVALIDARG);
    EXPECT_EQ(moniker, nullptr);
    EXPECT_EQ(MkParseDisplayName(m_context, name.c_str(), &eaten, nullptr), E_INVALIDARG);

    ASSERT_EQ(MkParseDisplayName(m_context, name.c_str(), &eaten, &moniker), S_OK);
    void* factory = this;
    EXPECT_EQ(moniker->BindToObject(nullptr, nullptr, IID_IClassFactory, &factory), E_INVALIDARG);
    EXPECT_EQ(factory, nullptr);
    // The second argument is the moniker to the left; these monikers accept none, so any non-null
    // value is refused.
    EXPECT_EQ(moniker->BindToObject(m_context, moniker, IID_IClassFactory, &factory), E_INVALIDARG);
    // A missing output pointer is E_POINTER here, whereas MkParseDisplayName and CreateBindCtx
    // answer E_INVALIDARG for theirs.
    EXPECT_EQ(moniker->BindToObject(m_context, nullptr, IID_IClassFactory, nullptr), E_POINTER);
    moniker->Release();

    IBindCtx* context = reinterpret_cast<IBindCtx*>(this);
    // The first argument is reserved and must be 0; a refusal still has to null the output.
    EXPECT_EQ(CreateBindCtx(1, &context), E_INVALIDARG);
    EXPECT_EQ(context, nullptr);
    EXPECT_EQ(CreateBindCtx(0, nullptr), E_INVALIDARG);
}

TEST_F(MonikerTest, MonikerAndBindContextAnswerTheirOwnInterfaces) {
    const std::u16string name = u"Session:Console!clsid:" + BareClass(CLSID_TestCounter);
    ULONG eaten = 0;
    IMoniker* moniker = nullptr;
    ASSERT_EQ(MkParseDisplayName(m_context, name.c_str(), &eaten, &moniker), S_OK);
    IUnknown* unknown = nullptr;
    // The typed form takes the identifier from the pointer's type, so the two cannot disagree.
    ASSERT_EQ(moniker->QueryInterface(&unknown), S_OK);
    IMoniker* again = nullptr;
    ASSERT_EQ(unknown->QueryInterface(&again), S_OK);
    EXPECT_EQ(again, moniker);
    IBindCtx* notContext = nullptr;
    EXPECT_EQ(moniker->QueryInterface(&notContext), E_NOINTERFACE);
    // Three references exist now: one from parsing and one from each successful query. The refused
    // query added none, so these two releases leave exactly one.
    again->Release();
    unknown->Release();
    // The last reference frees the moniker (the sanitizer build sees a leak otherwise).
    EXPECT_EQ(moniker->Release(), 0u);

    IBindCtx* context = nullptr;
    ASSERT_EQ(m_context->QueryInterface(&context), S_OK);
    EXPECT_EQ(context, m_context);
    // The query added one reference to the fixture's own; releasing it leaves 1, which TearDown
    // gives back.
    EXPECT_EQ(context->Release(), 1u);
}

} // namespace
