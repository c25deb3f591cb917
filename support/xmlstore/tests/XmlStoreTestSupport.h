// Helpers shared by the XML store tests: the values of both flavours as text, a published fake log
// with the store's error level on, and fixture files on the prefix's drive C.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/atl/ccombstr.h"
#include "platform/core/prefix.h"
#include "platform/text/unicode.h"
#include "support/xmlstore/MSXML6StoreBSTR.h"
#include "support/xmlstore/MSXML6StoreSTL.h"
#include "testing/support/FakeLogObject.h"
#include "testing/support/LogLevels.h"

namespace xmlstore_test {

inline std::u16string TextOf(const std::u16string& value) {
    return value;
}

// "(none)" tells a CComBSTR without string from an empty one.
inline std::u16string TextOf(const CComBSTR& value) {
    return value.m_str != nullptr ? std::u16string(value.m_str, value.Length()) : u"(none)";
}

inline std::string Narrow(const std::u16string& text) {
    return platform::Utf16ToUtf8(text);
}

template <class Store> const char16_t* FeatureOf() {
    return std::is_same_v<Store, MSXML6StoreSTL> ? u"MSXML6StoreSTL" : u"MSXML6StoreBSTR";
}

// A fake log published for the scope, with the store's feature at the given level.
template <class Store> class PublishedLog {
public:
    explicit PublishedLog(DWORD featureLevel = LogEntryError) {
        testing_support::SetFeatureLevels(m_Scope.Log(), FeatureOf<Store>(), featureLevel, 0);
    }
    testing_support::FakeLogObject& Log() { return m_Scope.Log(); }
    std::vector<std::u16string> Messages() { return m_Scope.Log().Messages(); }

private:
    testing_support::ScopedFakeLog m_Scope;
};

// Writes bytes to <prefix>/drive_c/<name> and gives the file's Windows path, "C:\<name>".
inline std::u16string WriteDriveCFile(const std::string& name, const std::string& bytes) {
    const std::filesystem::path host = std::filesystem::path(platform::PrefixFolder()) / "drive_c" / name;
    std::filesystem::create_directories(host.parent_path());
    std::ofstream(host, std::ios::binary) << bytes;
    std::string windows = "C:\\" + name;
    for (char& c : windows) {
        if (c == '/') {
            c = '\\';
        }
    }
    return platform::Utf8ToUtf16(windows);
}

} // namespace xmlstore_test
