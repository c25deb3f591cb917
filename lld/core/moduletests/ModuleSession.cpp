#include "ModuleSession.h"

#include "platform/text/unicode.h"

namespace scanlld_module_tests {
namespace {

int g_instance = 0;

std::pair<std::size_t, std::size_t> ValueSpan(const std::u16string& text, const std::u16string& setting) {
    const std::size_t element = text.find(u"<" + setting + u">");
    const std::size_t open = element == std::u16string::npos ? element : text.find(u"<Value", element);
    const std::size_t start = open == std::u16string::npos ? open : text.find(u'>', open);
    const std::size_t end = start == std::u16string::npos ? start : text.find(u"</Value>", start);
    return {open, end == std::u16string::npos ? end : start + 1};
}

} // namespace

std::u16string ElementText(const std::u16string& text, const std::u16string& name) {
    const std::u16string open = u"<" + name + u">";
    const std::size_t start = text.find(open);
    const std::size_t end = start == std::u16string::npos ? start : text.find(u"</" + name + u">", start);
    if (end == std::u16string::npos) {
        return {};
    }
    std::u16string inner = text.substr(start + open.size(), end - start - open.size());
    if (inner.rfind(u"<![CDATA[", 0) == 0 && inner.size() >= 12) {
        inner = inner.substr(9, inner.size() - 12);
    }
    return inner;
}

std::u16string SettingValue(const std::u16string& text, const std::u16string& setting) {
    const auto [open, start] = ValueSpan(text, setting);
    if (start == std::u16string::npos) {
        return {};
    }
    return text.substr(start, text.find(u"</Value>", start) - start);
}

std::u16string WithSettingValue(std::u16string text, const std::u16string& setting, const std::u16string& value) {
    const auto [open, start] = ValueSpan(text, setting);
    if (start == std::u16string::npos) {
        ADD_FAILURE() << "no value of the setting";
        return text;
    }
    return text.replace(start, text.find(u"</Value>", start) - start, value);
}

std::u16string SettingAttribute(const std::u16string& text, const std::u16string& setting, const std::u16string& name) {
    const auto [open, start] = ValueSpan(text, setting);
    if (start == std::u16string::npos) {
        return {};
    }
    const std::u16string tag = text.substr(open, start - open);
    const std::size_t at = tag.find(u" " + name + u"=\"");
    if (at == std::u16string::npos) {
        return {};
    }
    const std::size_t begin = at + name.size() + 3;
    return tag.substr(begin, tag.find(u'"', begin) - begin);
}

void ModuleTest::SetUp() {
    ASSERT_TRUE(test_scanlld::Install(KRN_SCANLLD_MODULE)) << "scanlld.dll is not built";
    module = std::make_unique<test_scanlld::LoadedModule>();
    ASSERT_TRUE(module->IsLoaded());
}

void ModuleTest::TearDown() {
    module.reset();
    simulator.reset();
}

std::u16string ModuleTest::Serve(const std::vector<std::string>& options) {
    const std::string instance = "7&MOD&0&" + std::to_string(++g_instance);
    std::vector<std::string> arguments = {"--pid", "01B3", "--instance", instance, "--power-event"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    simulator = std::make_unique<test_simulator::Simulator>(KRN_SCANNERSIM, arguments);
    const std::optional<std::string> ready = simulator->ReadyLine();
    if (!ready) {
        ADD_FAILURE() << "the simulator did not come up";
        return {};
    }
    devicePath = platform::Utf8ToUtf16(*ready);
    return devicePath;
}

void ModuleTest::Unplug() {
    simulator->CloseInput();
    EXPECT_EQ(simulator->Wait(), 0);
}

Outcome ModuleTest::Call(void* pvHandle, DWORD dwCode, const std::u16string* pstrIn, bool bWantOut, void* pIn,
                         SIZE_T stSizeIn, void* pOut, SIZE_T* pstSizeOut) {
    Outcome outcome;
    BSTR strIn = pstrIn != nullptr ? SysAllocStringLen(pstrIn->data(), static_cast<UINT>(pstrIn->size())) : nullptr;
    BSTR strOut = nullptr;
    BSTR strResult = nullptr;
    outcome.iReturn =
        module->Control(pvHandle, dwCode, strIn, bWantOut ? &strOut : nullptr, pIn, stSizeIn, pOut, pstSizeOut, &strResult);
    outcome.strResult.assign(strResult, SysStringLen(strResult));
    outcome.bHasOut = strOut != nullptr;
    outcome.strOut.assign(strOut, SysStringLen(strOut));
    SysFreeString(strIn);
    SysFreeString(strOut);
    SysFreeString(strResult);
    const std::u16string code = ElementText(outcome.strResult, u"ErrorCode");
    outcome.lCode = code.empty() ? -1 : static_cast<LONG>(std::stol(platform::Utf16ToUtf8(code)));
    return outcome;
}

void* ModuleTest::Open(const std::u16string& path, LONG lExpected) {
    void* handle = nullptr;
    SIZE_T stSize = sizeof(handle);
    const Outcome outcome = Call(nullptr, 0x48000004, &path, false, nullptr, 0, &handle, &stSize);
    EXPECT_EQ(outcome.lCode, lExpected) << platform::Utf16ToUtf8(outcome.strResult);
    if (outcome.lCode == 0) {
        EXPECT_EQ(stSize, 8u);
        EXPECT_EQ(outcome.iReturn, 1);
    }
    return handle;
}

LONG ModuleTest::Lock(void* pvHandle, DWORD dwTimeout) {
    return Call(pvHandle, 0x90000001, nullptr, false, &dwTimeout, sizeof(dwTimeout)).lCode;
}

LONG ModuleTest::Close(void* pvHandle) {
    return Call(pvHandle, 0x80000005).lCode;
}

std::u16string ModuleTest::Text(void* pvHandle, DWORD dwCode) {
    const Outcome outcome = Call(pvHandle, dwCode, nullptr, true);
    EXPECT_EQ(outcome.lCode, 0) << std::hex << dwCode << " " << platform::Utf16ToUtf8(outcome.strResult);
    return outcome.strOut;
}

DWORD ModuleTest::Status(void* pvHandle) {
    DWORD dwStatus = 0xEEEE;
    SIZE_T stSize = sizeof(dwStatus);
    EXPECT_EQ(Call(pvHandle, 0x88000008, nullptr, false, nullptr, 0, &dwStatus, &stSize).lCode, 0);
    return dwStatus;
}

} // namespace scanlld_module_tests
