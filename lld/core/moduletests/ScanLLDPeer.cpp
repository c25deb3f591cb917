// scanlld_peer <device path>: a second process that drives the laid module as another client of
// the scanner would. It loads scanlld.dll by its bare name, opens the scanner and locks it, prints
// "locked <code>" and holds the lock until its standard input closes; then it unlocks, closes and
// ends with 0 (1 when the module could not be loaded).
#include <unistd.h>

#include <cstdio>
#include <string>

#include "interfaces/ScanLLD.h"
#include "interfaces/ScanLLDControlCodes.h"
#include "platform/text/unicode.h"
#include "testing/stack/ScanLLDModule.h"

namespace {

LONG CodeOf(BSTR result) {
    const std::string text = platform::Utf16ToUtf8(std::u16string(result, SysStringLen(result)));
    const std::size_t start = text.find("<ErrorCode>");
    return start == std::string::npos ? -1 : static_cast<LONG>(std::stol(text.substr(start + 11)));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: scanlld_peer <device path>\n");
        return 2;
    }
    WCHAR path[8192] = {};
    const DWORD length = GetEnvironmentVariableW(u"Path", path, 8192);
    const std::u16string newPath =
        test_scanlld::CommonFilesFolder() + u";" + std::u16string(path, length < 8192 ? length : 0);
    SetEnvironmentVariableW(u"Path", newPath.c_str());
    HMODULE hModule = LoadLibraryW(u"scanlld.dll");
    auto control = reinterpret_cast<PFN_LLD_CONTROL>(GetProcAddress(hModule, kLLDControlExport));
    if (control == nullptr) {
        std::printf("no module\n");
        return 1;
    }
    BSTR device = SysAllocString(platform::Utf8ToUtf16(argv[1]).c_str());
    void* handle = nullptr;
    SIZE_T size = sizeof(handle);
    BSTR result = nullptr;
    control(nullptr, LLD_CC_OPEN_SCANNER, device, nullptr, nullptr, 0, &handle, &size, &result);
    const LONG opened = CodeOf(result);
    SysFreeString(result);
    LONG locked = opened;
    if (opened == 0) {
        DWORD timeout = 0;
        control(handle, LLD_CC_LOCK_SCANNER, nullptr, nullptr, &timeout, sizeof(timeout), nullptr, nullptr,
                &result);
        locked = CodeOf(result);
        SysFreeString(result);
    }
    std::printf("locked %ld\n", static_cast<long>(locked));
    std::fflush(stdout);
    char c = 0;
    while (::read(0, &c, 1) > 0) {
    }
    if (opened == 0) {
        control(handle, LLD_CC_UNLOCK_SCANNER, nullptr, nullptr, nullptr, 0, nullptr, nullptr, &result);
        SysFreeString(result);
        control(handle, LLD_CC_CLOSE_SCANNER, nullptr, nullptr, nullptr, 0, nullptr, nullptr, &result);
        SysFreeString(result);
    }
    SysFreeString(device);
    FreeLibrary(hModule);
    return 0;
}
