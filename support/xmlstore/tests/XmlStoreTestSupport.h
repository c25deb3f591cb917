// Helpers shared by the XML store tests: the values of both flavours as text, and a published fake
// log with the store's error level on.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/atl/ccombstr.h"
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

} // namespace xmlstore_test
