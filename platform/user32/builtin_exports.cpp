// "user32.dll": the routines the system looks up by name.
#include "platform/kernel32/loader/builtin_modules.h"
#include "platform/user32/device_notifications.h"

namespace platform {
namespace {

const BuiltinModuleRegistrar
    kUser32Module(u"user32.dll",
                  {
                      {"RegisterDeviceNotificationW", ToFarProc(&RegisterDeviceNotificationW)},
                      {"UnregisterDeviceNotification", ToFarProc(&UnregisterDeviceNotification)},
                  });

} // namespace
} // namespace platform
