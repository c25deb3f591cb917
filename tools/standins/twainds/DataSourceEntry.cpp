// The module's exports: DllMain keeps one data source per load, DS_Entry enters it.
#include <memory>

#include "interfaces/Twain.h"
#include "platform/kernel32/loader/modules.h"
#include "platform/winapi/module_export.h"
#include "tools/standins/twainds/CTestDataSource.h"

namespace {

std::unique_ptr<test_twainds::CTestDataSource> g_source;

} // namespace

KRN_EXPORT BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_source = std::make_unique<test_twainds::CTestDataSource>();
    } else if (reason == DLL_PROCESS_DETACH) {
        g_source.reset();
    }
    return TRUE;
}

// Not noexcept: a test may ask for an exception to leave through here, as a faulty data source's
// would; the application is expected to catch it.
KRN_EXPORT TW_UINT16 DS_Entry(pTW_IDENTITY pOrigin, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
                              TW_MEMREF pData) {
    if (!g_source) {
        g_source = std::make_unique<test_twainds::CTestDataSource>();
    }
    return g_source->Entry(pOrigin, DG, DAT, MSG, pData);
}
