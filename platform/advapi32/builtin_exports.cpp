// "advapi32.dll": the routines the system looks up by name.
#include "platform/advapi32/service_dispatcher.h"
#include "platform/kernel32/loader/builtin_modules.h"

namespace platform {
namespace {

const BuiltinModuleRegistrar kAdvapi32Module(u"advapi32.dll", {
                                                                  {"RegisterServiceCtrlHandlerExW",
                                                                   ToFarProc(&RegisterServiceCtrlHandlerExW)},
                                                              });

} // namespace
} // namespace platform
