// What the window-descriptor tests share: an engine with the real conversion, set up as the model
// sets it, the built-in documents as texts to edit, and expected descriptors written as bytes.
#pragma once

#include <array>
#include <cstring>
#include <string>

#include "DeviceValuesFixture.h"
#include "SettingsFixture.h"
#include "interfaces/SettingsDocumentPaths.h"

namespace settings_tests {

class CWindowEngine : public CScannerSettings_Eng {
public:
    CWindowEngine() {
        m_strModel = u"QL8872";
        m_dwUsbVendorId = 0xF2C4;
        m_dwUsbProductId = 0x01B3;
        m_dwMaxScanWidth = 8500;
    }
    // The device-data merge only when asked: the descriptor tables are derived from the documents as
    // they are written.
    bool ApplyNvData() override { return m_bRealNvData ? CScannerSettings_Eng::ApplyNvData() : true; }
    bool ResetWith(const std::u16string& strDocument) { return ResetFromDocument(CComBSTR(strDocument)); }
    LLDError SetCurrentText(const std::u16string& strSettings) { return SetCurrent(CComBSTR(strSettings)); }
    std::u16string Current() {
        CComBSTR bstr;
        bstr.Attach(GetCurrent());
        return std::u16string(BstrView(bstr));
    }

    bool m_bRealNvData = false;
};

using DescriptorBytes = std::array<BYTE, sizeof(WindowDescriptor)>;

// Expected bytes: zero but for the values put at their offsets, multi-byte ones in host order.
class CExpectedDescriptor {
public:
    CExpectedDescriptor& Byte(std::size_t uOffset, BYTE byValue) {
        m_Bytes.at(uOffset) = byValue;
        return *this;
    }
    CExpectedDescriptor& Word(std::size_t uOffset, WORD wValue) {
        std::memcpy(&m_Bytes.at(uOffset + 1) - 1, &wValue, sizeof(wValue));
        return *this;
    }
    CExpectedDescriptor& Dword(std::size_t uOffset, DWORD dwValue) {
        std::memcpy(&m_Bytes.at(uOffset + 3) - 3, &dwValue, sizeof(dwValue));
        return *this;
    }
    const DescriptorBytes& Bytes() const { return m_Bytes; }

private:
    DescriptorBytes m_Bytes{};
};

inline DescriptorBytes BytesOf(const WindowDescriptor& descriptor) {
    DescriptorBytes bytes{};
    std::memcpy(bytes.data(), &descriptor, sizeof(descriptor));
    return bytes;
}

// Every differing byte, with its offset, for a readable failure.
inline ::testing::AssertionResult SameBytes(const DescriptorBytes& actual, const DescriptorBytes& expected) {
    std::string strDiff;
    for (std::size_t u = 0; u < actual.size(); ++u) {
        if (actual[u] != expected[u]) {
            strDiff += " [" + std::to_string(u) + "] " + std::to_string(actual[u]) +
                       " != " + std::to_string(expected[u]);
        }
    }
    if (strDiff.empty()) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "bytes differ (actual != expected):" << strDiff;
}

// Moves the IsCurrent mark of the Enum at the path to the value with the text.
inline bool SetCurrentValue(CDocument& document, const std::u16string& strEnum,
                            const std::u16string& strValue) {
    while (document.RemoveAttribute(strEnum + u"/Enum/Value[@IsCurrent=\"true\"]", u"IsCurrent")) {
    }
    return document.SetAttribute(strEnum + u"/Enum/Value[.=\"" + strValue + u"\"]", u"IsCurrent", u"true");
}

class WindowDescriptorTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        m_DeviceValues.Clear();
    }

    // The built-in document as its text.
    std::u16string BuiltIn(UINT uResource) {
        CWindowEngine engine;
        engine.SetSupportedSettingsResource(uResource);
        EXPECT_TRUE(engine.Reset());
        CComBSTR bstr;
        bstr.Attach(engine.GetSupported());
        return std::u16string(BstrView(bstr));
    }

    void WithSrgb(WORD wMaxLength) {
        m_DeviceValues.SupportFeatures(0, 0, SUPPORT_SRGB).MaxLength(wMaxLength);
    }

    ScopedDeviceValues m_DeviceValues;
    CWindowEngine m_Engine;
};

// A setting below the path's node.
inline std::u16string Child(std::u16string_view setting) {
    return u"/" + std::u16string(setting);
}

// Paths into the built-in documents.
inline const std::u16string kAdf =
    u"//" + settings_paths::ItemNamed(settings_paths::kDocumentSourceName) + u"[@ID=\"ADF\"]";
inline const std::u16string kFront = u"//Item[@ID=\"Front1\"]";
inline const std::u16string kBack = u"//Item[@ID=\"Back1\"]";
inline const std::u16string kFrontMono = u"//Item[@ID=\"Mono1\"]";
inline const std::u16string kFrontColor = u"//Item[@ID=\"Color1\"]";

} // namespace settings_tests
