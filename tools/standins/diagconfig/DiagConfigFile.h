// Where the diagnostics-configuration stand-in keeps its configuration, and how the file reads.
//
//   C:\ProgramData\Morvaleen\Diagnostics\diagconfig.ini
//
//   [Emitter]
//   Path=C:\Program Files\Common Files\Morvaleen\Diagnostics\orvemit.dll
//
//   [<company>\<module>]              for example [Morvaleen\QL8872]
//   Components=USB Device;USB Device.Data      the components a configuration load sets
//   Default=0                         level of a feature that has no level of its own
//
//   [<company>\<module>\Levels]
//   USB Device=5                      level words: 1 error, 2 warning, 4 information
//
//   [Server]                          test hooks of the stand-in
//   Fail=1,9                          positions (after IDispatch) of IOrvDiagConfig methods
//                                     that answer E_FAIL
//   ModuleFail=2,3                    the same for IOrvDiagModuleConfig
//
// The server reads the file on every call and fires OnConfigChanged when it changes.
#pragma once

namespace diagconfig {

inline constexpr char16_t kConfigFile[] = u"C:\\ProgramData\\Morvaleen\\Diagnostics\\diagconfig.ini";

inline constexpr char16_t kEmitterSection[] = u"Emitter";
inline constexpr char16_t kEmitterPathKey[] = u"Path";
inline constexpr char16_t kComponentsKey[] = u"Components";
inline constexpr char16_t kDefaultLevelKey[] = u"Default";
inline constexpr char16_t kLevelsSuffix[] = u"\\Levels";
inline constexpr char16_t kServerSection[] = u"Server";
inline constexpr char16_t kFailKey[] = u"Fail";
inline constexpr char16_t kModuleFailKey[] = u"ModuleFail";
inline constexpr char16_t kComponentSeparator = u';';

// How often the file's change is looked for, in platform milliseconds.
inline constexpr unsigned kWatchIntervalMs = 50;

} // namespace diagconfig
