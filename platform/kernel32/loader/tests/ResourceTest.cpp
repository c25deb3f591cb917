// Module resources by number or text, missing ones told apart, each reached only through its own module and
// gone with it.
#include <gtest/gtest.h>

#include <string>

#include "platform/kernel32/loader/modules.h"
#include "platform/kernel32/loader/resources.h"
#include "platform/winapi/errors.h"
#include "testing/stack/ModuleFixture.h"

namespace {

using test_modules::Install;
using test_modules::kNotBuilt;

// The bytes of a found resource, as LoadResource, LockResource and SizeofResource give them.
std::string ResourceBytes(HMODULE module, HRSRC resource) {
    // A refused resource gives a null block, which LockResource passes on unchanged. The marker
    // text keeps that case apart from an empty resource, which gives an empty string.
    const HGLOBAL loaded = LoadResource(module, resource);
    const auto* data = static_cast<const char*>(LockResource(loaded));
    if (data == nullptr) {
        return "<not loaded>";
    }
    return std::string(data, SizeofResource(module, resource));
}

// Covers every byte value, so that an embedding step that alters zero bytes, line ends or values
// above 127 would show.
std::string AllBytes() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) {
        bytes.push_back(static_cast<char>(i));
    }
    return bytes;
}

// Each test starts with rsrcmod.dll loaded and one reference held in m_module, which TearDown
// gives back. A test that frees the module itself must set m_module to null, or the reference
// would be released twice.
class Resources : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping leaves SetUp at once with m_module still null, so TearDown, which runs all the
        // same, frees nothing.
        if (!Install("rsrcmod.dll", u"C:\\Resources") || !Install("plainmod.dll", u"C:\\Resources")) {
            GTEST_SKIP() << kNotBuilt;
        }
        m_module = LoadLibraryW(u"C:\\Resources\\rsrcmod.dll");
        ASSERT_NE(m_module, nullptr) << GetLastError();
    }
    void TearDown() override {
        if (m_module != nullptr) {
            FreeLibrary(m_module);
        }
    }

    HMODULE m_module = nullptr;
};

TEST_F(Resources, FindsEveryResourceOfBothTablesByNumberOrText) {
    struct Case {
        LPCWSTR type;
        LPCWSTR name;
        std::string bytes;
    };
    // The XML resources 110 and 111 come from different tables, so the search must go on past a
    // table that has the type but not the name. "#10" must reach the same entry as RT_RCDATA, and
    // the texts vary in letter case.
    const Case cases[] = {
        {u"XML", MAKEINTRESOURCE(110), "first table\n"}, {u"xml", u"#110", "first table\n"},
        {u"XML", MAKEINTRESOURCE(111), "second table"},  {RT_RCDATA, MAKEINTRESOURCE(7), AllBytes()},
        {u"#10", MAKEINTRESOURCE(7), AllBytes()},        {u"Binary", u"LOGO", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(IS_INTRESOURCE(c.name) ? std::to_string(reinterpret_cast<ULONG_PTR>(c.name))
                                            : "text name");
        const HRSRC resource = FindResourceW(m_module, c.name, c.type);
        ASSERT_NE(resource, nullptr) << GetLastError();
        EXPECT_EQ(ResourceBytes(m_module, resource), c.bytes);
        // This matters for the empty LOGO: a size of 0 is a valid result, and its address must
        // still not be null.
        EXPECT_NE(LoadResource(m_module, resource), nullptr);
    }
}

TEST_F(Resources, MissingResourcesAreToldApart) {
    // A module that loads normally but registers no table, which must be told apart from one that
    // lacks only the type or the name.
    const HMODULE plain = LoadLibraryW(u"C:\\Resources\\plainmod.dll");
    ASSERT_NE(plain, nullptr);
    struct Case {
        HMODULE module;
        LPCWSTR type;
        LPCWSTR name;
        DWORD error;
    };
    const Case cases[] = {
        {m_module, u"HTML", MAKEINTRESOURCE(110), ERROR_RESOURCE_TYPE_NOT_FOUND},
        {m_module, u"XML", MAKEINTRESOURCE(112), ERROR_RESOURCE_NAME_NOT_FOUND},
        // A number is not the text of its digits, nor is a text name a number.
        {m_module, u"XML", u"110", ERROR_RESOURCE_NAME_NOT_FOUND},
        {m_module, u"BINARY", MAKEINTRESOURCE(1), ERROR_RESOURCE_NAME_NOT_FOUND},
        {m_module, u"XML", nullptr, ERROR_RESOURCE_NAME_NOT_FOUND},
        {plain, u"XML", MAKEINTRESOURCE(110), ERROR_RESOURCE_DATA_NOT_FOUND},
        // Null is the test program, which carries none.
        {nullptr, u"XML", MAKEINTRESOURCE(110), ERROR_RESOURCE_DATA_NOT_FOUND},
    };
    for (const Case& c : cases) {
        // The error is cleared before each lookup, so that a value left by the previous row cannot
        // pass for this one's.
        SetLastError(0);
        EXPECT_EQ(FindResourceW(c.module, c.name, c.type), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
    FreeLibrary(plain);
}

TEST_F(Resources, AResourceIsOnlyLoadedThroughItsOwnModule) {
    const HMODULE plain = LoadLibraryW(u"C:\\Resources\\plainmod.dll");
    const HRSRC resource = FindResourceW(m_module, MAKEINTRESOURCE(110), u"XML");
    ASSERT_NE(resource, nullptr);
    // Two wrong pairs are tried: a genuine resource asked of the other module, and a null resource
    // asked of the right one. The first shows that a valid entry address alone is not enough.
    for (const HRSRC wrong : {resource, HRSRC(nullptr)}) {
        SetLastError(0);
        EXPECT_EQ(LoadResource(wrong == nullptr ? m_module : plain, wrong), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        EXPECT_EQ(SizeofResource(wrong == nullptr ? m_module : plain, wrong), 0u);
    }
    EXPECT_EQ(FreeResource(LoadResource(m_module, resource)), FALSE);
    FreeLibrary(plain);
}

TEST_F(Resources, AnUnloadedModuleTakesItsResourcesAlong) {
    // The old handle value is kept for the lookup after the unload, when the module's tables have
    // been withdrawn and the value leads to none.
    const HMODULE module = m_module;
    ASSERT_TRUE(FreeLibrary(m_module));
    m_module = nullptr;
    SetLastError(0);
    EXPECT_EQ(FindResourceW(module, MAKEINTRESOURCE(110), u"XML"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_DATA_NOT_FOUND);

    // Loading again must register the tables anew; resource 111 shows that the second one is back
    // as well.
    m_module = LoadLibraryW(u"C:\\Resources\\rsrcmod.dll");
    ASSERT_NE(m_module, nullptr);
    EXPECT_EQ(ResourceBytes(m_module, FindResourceW(m_module, MAKEINTRESOURCE(111), u"XML")), "second table");
}

} // namespace
