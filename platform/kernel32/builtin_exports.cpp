// "kernel32.dll": the routines the system looks up by name.
#include "platform/kernel32/loader/builtin_modules.h"
#include "platform/kernel32/system_folders.h"

namespace platform {
namespace {

const BuiltinModuleRegistrar
    kKernel32Module(u"kernel32.dll", {
                                         {"GetSystemWow64DirectoryW", ToFarProc(&GetSystemWow64DirectoryW)},
                                     });

} // namespace
} // namespace platform
