// Where the emitter stand-in writes: one file per emitter library, named after the library's file
// name without extension ("orvemit.dll" writes "orvemit.log"), in
//
//   C:\ProgramData\Morvaleen\Diagnostics\Logs (kLogFolder)
//
// one UTF-8 line per Emit call, fields separated by tabs:
//
//   time stamp, company, class, process id, thread id, source, text
#pragma once

namespace emitter {

inline constexpr char16_t kLogFolder[] = u"C:\\ProgramData\\Morvaleen\\Diagnostics\\Logs\\";
inline constexpr char16_t kLogExtension[] = u".log";

} // namespace emitter
