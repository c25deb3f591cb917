// Values: the size protocol of RegQueryValueExW, raw bytes of malformed values, the default value,
// names, enumeration in creation order and the key summary.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/advapi32/registry/registry.h"
#include "platform/advapi32/registry/registry_text.h"
#include "platform/text/unicode.h"
#include "testing/platform/RegistrySeed.h"

namespace {

using testing_support::TextBytes;

class RegistryValues : public ::testing::Test {
protected:
    // If the key cannot be created, the assertion ends SetUp and the test body is not run.
    // TearDown still runs, with key_ at its initial null.
    void SetUp() override {
        path_ = u"Software\\ValuesTest\\" +
                platform::Utf8ToUtf16(::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path_.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_ALL_ACCESS, nullptr, &key_, nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override {
        RegCloseKey(key_);
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, path_.c_str());
    }

    // The stored bytes include the terminator, which TextBytes adds unless told otherwise. An
    // assertion that fails in here leaves this helper alone, and the calling test continues.
    void SetString(const WCHAR* name, std::u16string_view text) {
        const auto bytes = TextBytes(text);
        ASSERT_EQ(RegSetValueExW(key_, name, 0, REG_SZ, bytes.data(), static_cast<DWORD>(bytes.size())),
                  ERROR_SUCCESS);
    }

    // Lists names in the order of their indexes. A name that does not fit 64 WCHARs with its
    // terminator ends the walk with an error other than ERROR_NO_MORE_ITEMS and so fails the test.
    std::vector<std::u16string> ValueNames() {
        std::vector<std::u16string> names;
        for (DWORD index = 0;; ++index) {
            WCHAR name[64];
            // Set again for each value, as the call overwrites it with the length found.
            DWORD length = 64;
            const LSTATUS rc = RegEnumValueW(key_, index, name, &length, nullptr, nullptr, nullptr, nullptr);
            if (rc != ERROR_SUCCESS) {
                EXPECT_EQ(rc, ERROR_NO_MORE_ITEMS);
                return names;
            }
            names.emplace_back(name, length);
        }
    }

    std::u16string path_;
    HKEY key_ = nullptr;
};

TEST_F(RegistryValues, QueryReportsSizeAndRefusesShortBuffers) {
    SetString(u"HAL_MODEL", u"QL8872"); // 7 WCHARs with the terminator

    DWORD type = 0;
    DWORD size = 0;
    // A null data pointer asks for type and size alone. The 7 WCHARs make 14 bytes, and the name
    // is found in another case than it was stored in.
    ASSERT_EQ(RegQueryValueExW(key_, u"hal_model", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 14u);

    BYTE buffer[1024];
    std::memset(buffer, 0xCC, sizeof(buffer));
    // One byte too few. The call must report the 14 bytes needed and copy nothing, which the 0xCC
    // in the first byte proves.
    size = 13;
    EXPECT_EQ(RegQueryValueExW(key_, u"HAL_MODEL", nullptr, &type, buffer, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 14u);
    EXPECT_EQ(buffer[0], 0xCC);

    // The size is both input and output, so the full capacity has to be stated anew before the
    // next call.
    size = sizeof(buffer);
    ASSERT_EQ(RegQueryValueExW(key_, u"HAL_MODEL", nullptr, &type, buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 14u);
    EXPECT_EQ(std::u16string(reinterpret_cast<const WCHAR*>(buffer)), u"QL8872");

    EXPECT_EQ(RegQueryValueExW(key_, u"Missing", nullptr, &type, buffer, &size), ERROR_FILE_NOT_FOUND);
    // A buffer without a size is refused, since nothing would say how much may be written to it.
    EXPECT_EQ(RegQueryValueExW(key_, u"HAL_MODEL", nullptr, &type, buffer, nullptr), ERROR_INVALID_PARAMETER);
}

// A damaged or hand-written registry holds such values; readers must get exactly what is there, and
// nothing may be written past what is stored.
TEST_F(RegistryValues, StringReadsTakeShortAndLongValuesWholeUpToTheLongest) {
    const struct {
        std::u16string text;
        LSTATUS expected;
    } cases[] = {
        {u"", ERROR_SUCCESS},
        {std::u16string(255, u'a'), ERROR_SUCCESS}, // with its terminator, as long as the first read takes
        {std::u16string(256, u'b'), ERROR_SUCCESS},
        {std::u16string(platform::kLongestRegistryString, u'c'), ERROR_SUCCESS},
        {std::u16string(platform::kLongestRegistryString + 1, u'd'), ERROR_MORE_DATA},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.size());
        SetString(u"Text", c.text);
        // A text that no case stores, so an unchanged string can be told from one that was read. A
        // failed read must leave it alone, and the empty value must replace it.
        std::u16string read = u"before";
        // 255 characters and the terminator make 256 WCHARs, and 256 characters make 257, so these
        // two cases lie on either side of the first read's size. The last two do the same for the
        // longest string accepted.
        EXPECT_EQ(platform::ReadRegistryString(key_, nullptr, u"Text", read), c.expected);
        EXPECT_EQ(read, c.expected == ERROR_SUCCESS ? c.text : u"before");
    }
}

TEST_F(RegistryValues, MalformedValuesReadBackAsStored) {
    struct Case {
        const char16_t* name;
        DWORD type;
        std::vector<BYTE> bytes;
    };
    // The byte counts need not suit the types: OddCount has 5 bytes, which is no whole number of
    // WCHARs, ShortDword has 2 where a DWORD has 4, and Empty has none. Type and bytes must come
    // back unchanged.
    const Case cases[] = {
        {u"NoTerminator", REG_SZ, TextBytes(u"QL8872", false)},
        {u"OddCount", REG_SZ, {0x41, 0, 0x42, 0, 0}},
        {u"Empty", REG_SZ, {}},
        {u"ShortDword", REG_DWORD, {0x19, 0x2B}},
        {u"DwordAsText", REG_SZ, TextBytes(u"0x2B19")},
        {u"UnknownType", 0x1234, {1, 2, 3}},
        {u"Multi", REG_MULTI_SZ, TextBytes(std::u16string(u"a\0b\0", 4))},
    };
    for (const Case& c : cases) {
        testing_support::SeedValue(HKEY_LOCAL_MACHINE, path_, c.name, c.type, c.bytes);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::Utf16ToUtf8(c.name));
        BYTE buffer[64];
        std::memset(buffer, 0xCC, sizeof(buffer));
        DWORD type = 0;
        DWORD size = static_cast<DWORD>(c.bytes.size()); // exactly the stored size
        ASSERT_EQ(RegQueryValueExW(key_, c.name, nullptr, &type, buffer, &size), ERROR_SUCCESS);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(std::vector<BYTE>(buffer, buffer + size), c.bytes);
        // The byte just past the value must be untouched. For NoTerminator that is byte 12, where
        // an added terminator would show; for Empty it is the first byte of the buffer.
        EXPECT_EQ(buffer[size], 0xCC);

        // The second round leaves room to spare, the case in which a reader could append a
        // terminator; the reported size must still be the stored one.
        size = sizeof(buffer);
        ASSERT_EQ(RegQueryValueExW(key_, c.name, nullptr, &type, buffer, &size), ERROR_SUCCESS);
        EXPECT_EQ(size, c.bytes.size());
        EXPECT_EQ(buffer[size], 0xCC) << "nothing is added after the stored bytes";
    }
}

TEST_F(RegistryValues, NullAndEmptyNameAreTheDefaultValue) {
    SetString(nullptr, u"KRNHALQL8872_3 Class");
    DWORD size = 0;
    ASSERT_EQ(RegQueryValueExW(key_, u"", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    // 20 characters and the terminator are 21 WCHARs, or 42 bytes. The value was set under a null
    // name and is found under an empty one.
    EXPECT_EQ(size, 42u);
    // The default value takes part in enumeration like the others and is listed with an empty
    // name.
    EXPECT_EQ(ValueNames(), std::vector<std::u16string>{u""});
    EXPECT_EQ(RegDeleteValueW(key_, u""), ERROR_SUCCESS);
    // Deleting by the empty name removed what the null name had set, so both spellings now find
    // nothing.
    EXPECT_EQ(RegQueryValueExW(key_, nullptr, nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueW(key_, nullptr), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryValues, EnumeratesInCreationOrderAndOverwritesInPlace) {
    SetString(u"Zeta", u"1");
    SetString(u"alpha", u"2");
    SetString(u"Mid", u"3");
    // Replaces the data of "alpha" but neither its spelling nor its place: the list below still
    // has "alpha" in second position.
    SetString(u"ALPHA", u"replaced");
    ASSERT_EQ(RegDeleteValueW(key_, u"mid"), ERROR_SUCCESS);
    // Created after "mid" was deleted, so it goes to the end of the list.
    SetString(u"New", u"4");
    EXPECT_EQ(ValueNames(), (std::vector<std::u16string>{u"Zeta", u"alpha", u"New"}));

    WCHAR name[8];
    DWORD length = 5; // "alpha" needs 6 with its terminator
    EXPECT_EQ(RegEnumValueW(key_, 1, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

    BYTE data[4];
    DWORD size = sizeof(data);
    DWORD type = 0;
    length = 8;
    // The name fits this time and the data does not: "replaced" takes 9 WCHARs, or 18 bytes,
    // against 4. The size needed is reported just as in a plain query.
    EXPECT_EQ(RegEnumValueW(key_, 1, name, &length, nullptr, &type, data, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 18u);

    BYTE big[32];
    size = sizeof(big);
    // Restated because the calls before may have changed it.
    length = 8;
    ASSERT_EQ(RegEnumValueW(key_, 1, name, &length, nullptr, &type, big, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name, length), u"alpha");
    EXPECT_EQ(std::u16string(reinterpret_cast<const WCHAR*>(big)), u"replaced");
}

TEST_F(RegistryValues, SetValueTakesEmptyDataButNotAMissingBuffer) {
    // A null buffer is an error when bytes are promised and is accepted when the size is 0, which
    // stores a value that exists and is empty.
    EXPECT_EQ(RegSetValueExW(key_, u"Bad", 0, REG_BINARY, nullptr, 4), ERROR_NOACCESS);
    ASSERT_EQ(RegSetValueExW(key_, u"Nothing", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
    // Starts as a number that cannot be the answer, so the 0 below must have been written by the
    // call.
    DWORD size = 99;
    DWORD type = 0;
    BYTE buffer[1];
    ASSERT_EQ(RegQueryValueExW(key_, u"Nothing", nullptr, &type, buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(size, 0u);
}

TEST_F(RegistryValues, QueryInfoKeyCountsAndMeasures) {
    SetString(u"FriendlyName", u"Tavro Quillmar 8872");
    SetString(u"A", u"");
    for (std::u16string_view name : {u"Sub", u"LongerSubkey"}) {
        // The call needs a terminated string, which a string_view does not promise.
        const std::u16string sub(name);
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(key_, sub.c_str(), 0, nullptr, 0, KEY_READ, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    DWORD subkeys = 0, longestSubkey = 0, values = 0, longestName = 0, largestData = 0;
    ASSERT_EQ(RegQueryInfoKeyW(key_, nullptr, nullptr, nullptr, &subkeys, &longestSubkey, nullptr, &values,
                               &longestName, &largestData, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subkeys, 2u);
    // Name lengths are counted in characters without the terminator: "LongerSubkey" and
    // "FriendlyName" have 12 each.
    EXPECT_EQ(longestSubkey, 12u);
    EXPECT_EQ(values, 2u);
    EXPECT_EQ(longestName, 12u);
    // Data is measured in bytes with the terminator: 19 characters and 1 make 20 WCHARs, or 40
    // bytes.
    EXPECT_EQ(largestData, 40u);
}

} // namespace
