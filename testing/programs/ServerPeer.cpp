// The other process of the platform server tests: it holds named objects on a test's behalf,
// driven by one command a line on standard input, and answers each with one line ("ok ..." or
// "fail <error>"). Device changes it receives after "subscribe" come as lines of their own
// ("change ..."). With --user UID it runs as that user (and group), for the tests of access
// between accounts.
//
//   event.create SLOT manual|auto set|clear SDDL|- NAME     event.open SLOT ACCESS NAME
//   sem.create SLOT INITIAL MAXIMUM SDDL|- NAME             sem.open SLOT ACCESS NAME
//   map.create SLOT SIZE SDDL|- NAME                        map.open SLOT ACCESS NAME
//   set SLOT   reset SLOT   release SLOT COUNT   wait SLOT MS   close SLOT
//   forge SLOT (writes the holder's own wait descriptor)    owner SLOT
//   map.write SLOT OFFSET TEXT   map.read SLOT OFFSET LENGTH
//   map.truncate SLOT SIZE (resizes the section's memory through the descriptor it was given)
//   subscribe   publish arrived|removed PATH GUID   server   clock SPEED   exit
//   com.register CLSID (offers to serve the class, as CoRegisterClassObject does)
// ACCESS is hexadecimal; NAME is the rest of the line and may hold blanks.
#include <grp.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>

#include "platform/advapi32/sddl.h"
#include "platform/core/handle_table.h"
#include "platform/core/server_client/server_connection.h"
#include "platform/kernel32/clock.h"
#include "platform/kernel32/file/file_mappings.h"
#include "platform/kernel32/file/section.h"
#include "platform/kernel32/local_memory.h"
#include "platform/kernel32/sync/events.h"
#include "platform/kernel32/sync/semaphores.h"
#include "platform/kernel32/sync/waits.h"
#include "platform/text/unicode.h"
#include "platform/user32/device_notifications.h"
#include "platform/winapi/errors.h"
#include "testing/programs/BecomeUser.h"

namespace {

std::mutex g_output;
std::map<std::string, HANDLE> g_slots;

void Say(const std::string& line) {
    std::lock_guard<std::mutex> lock(g_output);
    std::cout << line << std::endl;
}

std::string Failed() {
    return "fail " + std::to_string(GetLastError());
}

std::u16string RestAsName(std::istringstream& in) {
    std::string rest;
    std::getline(in >> std::ws, rest);
    return platform::Utf8ToUtf16(rest);
}

// Security attributes from SDDL text, or none for "-"; the descriptor is freed with the holder.
struct Security {
    explicit Security(const std::string& sddl) {
        if (sddl == "-") {
            return;
        }
        const std::u16string text = platform::Utf8ToUtf16(sddl);
        if (ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1,
                                                                 &attributes.lpSecurityDescriptor, nullptr)) {
            pointer = &attributes;
        }
    }
    ~Security() { LocalFree(attributes.lpSecurityDescriptor); }

    SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
    SECURITY_ATTRIBUTES* pointer = nullptr;
};

std::string Keep(const std::string& slot, HANDLE handle) {
    if (handle == nullptr) {
        return Failed();
    }
    const DWORD error = GetLastError();
    g_slots[slot] = handle;
    return "ok " + std::to_string(error);
}

std::string Answer(BOOL done) {
    return done ? "ok" : Failed();
}

std::string MapWrite(HANDLE section, DWORD offset, const std::string& text) {
    auto* view = static_cast<char*>(MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, 0));
    if (view == nullptr) {
        return Failed();
    }
    std::memcpy(view + offset, text.data(), text.size());
    UnmapViewOfFile(view);
    return "ok";
}

std::string MapRead(HANDLE section, DWORD offset, std::size_t length) {
    const DWORD aligned = offset - offset % 65536;
    auto* view = static_cast<const char*>(MapViewOfFile(section, FILE_MAP_READ, 0, aligned, 0));
    if (view == nullptr) {
        return Failed();
    }
    std::string text(view + (offset - aligned), length);
    UnmapViewOfFile(view);
    return "ok " + text;
}

// What a hostile holder would try: resizing the memory under everyone else's views.
std::string MapTruncate(HANDLE section, long long size) {
    auto mapping = platform::HandleTable::Instance().LookupAs<platform::FileMapping>(section);
    if (mapping == nullptr) {
        return "fail";
    }
    if (::ftruncate(mapping->GetSection()->Descriptor(), static_cast<off_t>(size)) != 0) {
        return "fail errno " + std::to_string(errno);
    }
    return "ok";
}

std::string Forge(HANDLE handle) {
    auto object = platform::HandleTable::Instance().Lookup(handle);
    const std::uint64_t one = 1;
    if (object == nullptr || object->WaitDescriptor() < 0 ||
        ::write(object->WaitDescriptor(), &one, sizeof one) != static_cast<ssize_t>(sizeof one)) {
        return "fail";
    }
    return "ok";
}

std::string Run(const std::string& verb, std::istringstream& in) {
    std::string slot;
    if (verb == "event.create") {
        std::string reset, state, sddl;
        in >> slot >> reset >> state >> sddl;
        Security security(sddl);
        const std::u16string name = RestAsName(in);
        return Keep(slot, CreateEventW(security.pointer, reset == "manual", state == "set", name.c_str()));
    }
    if (verb == "sem.create") {
        LONG initial = 0, maximum = 0;
        std::string sddl;
        in >> slot >> initial >> maximum >> sddl;
        Security security(sddl);
        const std::u16string name = RestAsName(in);
        return Keep(slot, CreateSemaphoreW(security.pointer, initial, maximum, name.c_str()));
    }
    if (verb == "map.create") {
        std::uint64_t size = 0;
        std::string sddl;
        in >> slot >> size >> sddl;
        Security security(sddl);
        const std::u16string name = RestAsName(in);
        return Keep(slot, CreateFileMappingW(INVALID_HANDLE_VALUE, security.pointer, PAGE_READWRITE,
                                             static_cast<DWORD>(size >> 32), static_cast<DWORD>(size),
                                             name.c_str()));
    }
    if (verb == "event.open" || verb == "sem.open" || verb == "map.open") {
        DWORD access = 0;
        in >> slot >> std::hex >> access >> std::dec;
        const std::u16string name = RestAsName(in);
        HANDLE handle = verb == "event.open" ? OpenEventW(access, FALSE, name.c_str())
                        : verb == "sem.open" ? OpenSemaphoreW(access, FALSE, name.c_str())
                                             : OpenFileMappingW(access, FALSE, name.c_str());
        return Keep(slot, handle);
    }
    if (verb == "com.register") {
        std::string clsid;
        in >> clsid;
        auto connection = platform::ServerConnection::ForProcess();
        platform::protocol::RegisterComClassRequest::Reply reply;
        const DWORD error =
            connection == nullptr
                ? GetLastError()
                : connection->Call(platform::protocol::RegisterComClassRequest{platform::Utf8ToUtf16(clsid),
                                                                               u"/unused-endpoint"},
                                   &reply);
        return error == ERROR_SUCCESS ? "ok" : "fail " + std::to_string(error);
    }
    if (verb == "subscribe") {
        const auto subscription = platform::SubscribeDeviceChanges([](const platform::DeviceChange& change) {
            Say(std::string("change ") + (change.arrived ? "arrived " : "removed ") +
                platform::Utf16ToUtf8(change.interfacePath) + " " + platform::Utf16ToUtf8(change.classGuid));
        });
        return subscription != 0 ? "ok" : Failed();
    }
    if (verb == "publish") {
        std::string kind, path, guid;
        in >> kind >> path >> guid;
        platform::PublishDeviceChange(platform::DeviceChange{kind == "arrived", platform::Utf8ToUtf16(path),
                                                             platform::Utf8ToUtf16(guid)});
        return "ok";
    }
    if (verb == "server") {
        auto connection = platform::ServerConnection::ForProcess();
        return connection != nullptr ? "ok " + std::to_string(connection->ServerProcessId()) : Failed();
    }
    if (verb == "clock") {
        double speed = 1;
        in >> speed;
        return platform::SetClockSpeed(speed) ? "ok" : "fail";
    }
    in >> slot;
    const auto found = g_slots.find(slot);
    if (found == g_slots.end()) {
        return "fail no-slot";
    }
    HANDLE handle = found->second;
    if (verb == "set") {
        return Answer(SetEvent(handle));
    }
    if (verb == "reset") {
        return Answer(ResetEvent(handle));
    }
    if (verb == "release") {
        LONG count = 0, previous = -1;
        in >> count;
        return ReleaseSemaphore(handle, count, &previous) ? "ok " + std::to_string(previous) : Failed();
    }
    if (verb == "wait") {
        DWORD milliseconds = 0;
        in >> milliseconds;
        return "ok " + std::to_string(WaitForSingleObject(handle, milliseconds));
    }
    if (verb == "close") {
        g_slots.erase(found);
        return Answer(CloseHandle(handle));
    }
    if (verb == "forge") {
        return Forge(handle);
    }
    if (verb == "owner") {
        std::uint32_t uid = 0;
        return platform::GetSectionOwnerUid(handle, &uid) ? "ok " + std::to_string(uid) : Failed();
    }
    if (verb == "map.write") {
        DWORD offset = 0;
        std::string text;
        in >> offset >> text;
        return MapWrite(handle, offset, text);
    }
    if (verb == "map.truncate") {
        long long size = 0;
        in >> size;
        return MapTruncate(handle, size);
    }
    if (verb == "map.read") {
        DWORD offset = 0;
        std::size_t length = 0;
        in >> offset >> length;
        return MapRead(handle, offset, length);
    }
    return "fail unknown";
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--user") == 0 && !test_programs::BecomeUser(argv[2])) {
        return 2;
    }
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string verb;
        in >> verb;
        if (verb == "exit") {
            break;
        }
        Say(Run(verb, in));
    }
    for (const auto& [slot, handle] : g_slots) {
        CloseHandle(handle);
    }
    return 0;
}
