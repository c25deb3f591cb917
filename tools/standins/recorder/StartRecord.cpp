// The program's name and working folder, the description of a start, and its record appended.
#include "StartRecord.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string_view>

#include "RecorderFiles.h"
#include "platform/advapi32/user_names.h"
#include "platform/core/prefix.h"
#include "platform/text/unicode.h"

namespace recorder {
namespace {

// A value on one line: "%" and line breaks are escaped so that a record cannot forge another.
std::string Escaped(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (const char c : value) {
        switch (c) {
        case '%':
            out += "%25";
            break;
        case '\n':
            out += "%0A";
            break;
        case '\r':
            out += "%0D";
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

std::string WorkingFolder() {
    char folder[PATH_MAX] = {};
    if (::getcwd(folder, sizeof folder) == nullptr) {
        return "?";
    }
    return platform::Utf16ToUtf8(platform::ToWindowsPath(folder));
}

} // namespace

std::string ProgramFileName() {
    char path[PATH_MAX] = {};
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        return "recorder";
    }
    const std::string_view whole(path, static_cast<std::size_t>(length));
    const std::size_t slash = whole.find_last_of('/');
    return std::string(slash == std::string_view::npos ? whole : whole.substr(slash + 1));
}

std::string DescribeStart(const std::vector<std::string>& arguments) {
    std::string record = "start\n";
    record += "pid=" + std::to_string(::getpid()) + "\n";
    record += "user=" + Escaped(platform::Utf16ToUtf8(platform::EffectiveUserName())) + "\n";
    record += "uid=" + std::to_string(::geteuid()) + "\n";
    record += "folder=" + Escaped(WorkingFolder()) + "\n";
    for (const std::string& argument : arguments) {
        record += "arg=" + Escaped(argument) + "\n";
    }
    record += "end\n";
    return record;
}

bool AppendRecord(const std::string& program, const std::string& record) {
    const std::string file = platform::PrefixFile(std::string(kFilePrefix) + program + kRecordsSuffix);
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    // One write with O_APPEND: records of starts that run at the same time do not interleave.
    const ssize_t written = ::write(fd, record.data(), record.size());
    ::close(fd);
    return written == static_cast<ssize_t>(record.size());
}

} // namespace recorder
