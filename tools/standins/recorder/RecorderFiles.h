// Where the recording stand-in writes its records and reads what it is told, both in the prefix
// folder and named after the program's file name (the ELF file "fwloader.exe" uses
// "standin-fwloader.exe.records" and "standin-fwloader.exe.control"):
//
//   records  appended once per start, one block of lines each, written in one piece:
//              start
//              pid=<process id>
//              user=<account name>
//              uid=<numeric user id>
//              folder=<working folder, Windows path>
//              arg=<argument>           one line per argument, the program's own name first
//              end
//            A "%" or a line break inside a value is written as %25, %0A or %0D.
//   control  read at start: "exit N" ends with code N at once (no file: exit 0); "stay MS" keeps
//            running until the process is ended, the control file turns into "exit N", or MS
//            milliseconds of real time have passed (at most ten minutes; then exit 0).
#pragma once

namespace recorder {

inline constexpr char kFilePrefix[] = "standin-";
inline constexpr char kRecordsSuffix[] = ".records";
inline constexpr char kControlSuffix[] = ".control";

} // namespace recorder
