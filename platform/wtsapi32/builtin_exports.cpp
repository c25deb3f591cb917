// "Wtsapi32.dll": the routines the system looks up by name.
#include "platform/kernel32/loader/builtin_modules.h"
#include "platform/wtsapi32/wtsapi.h"

namespace platform {
namespace {

const BuiltinModuleRegistrar
    kWtsapi32Module(u"Wtsapi32.dll",
                    {
                        {"WTSQuerySessionInformationW", ToFarProc(&WTSQuerySessionInformationW)},
                        {"WTSFreeMemory", ToFarProc(&WTSFreeMemory)},
                        {"WTSQueryUserToken", ToFarProc(&WTSQueryUserToken)},
                    });

} // namespace
} // namespace platform
