// "Version.dll": the routines the system looks up by name.
#include "platform/kernel32/loader/builtin_modules.h"
#include "platform/version/version_info.h"

namespace platform {
namespace {

const BuiltinModuleRegistrar
    kVersionModule(u"Version.dll", {
                                       {"GetFileVersionInfoSizeW", ToFarProc(&GetFileVersionInfoSizeW)},
                                       {"GetFileVersionInfoW", ToFarProc(&GetFileVersionInfoW)},
                                       {"VerQueryValueW", ToFarProc(&VerQueryValueW)},
                                   });

} // namespace
} // namespace platform
