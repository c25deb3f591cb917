// platform-raise-event power <type> | session <type> [<session id>]: raises a power event or a
// session change in the prefix that KRN_PREFIX names, for every service that accepts it, as the
// system's power and session managers would. Types are numbers (decimal or 0x hexadecimal): power
// 4 suspend, 6 resume critical, 7 resume suspend, 10 power-status change, 18 resume automatic;
// session 1 console connect to 11 session terminate. Administrators only.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/advapi32/service_events.h"

namespace {

bool ReadNumber(const char* text, DWORD* value) {
    char* end = nullptr;
    const unsigned long number = std::strtoul(text, &end, 0);
    if (end == text || *end != 0 || number > 0xFFFFFFFFul) {
        return false;
    }
    *value = static_cast<DWORD>(number);
    return true;
}

int Usage() {
    std::fprintf(stderr, "usage: platform-raise-event power <type> | session <type> [<session id>]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    DWORD type = 0;
    DWORD session = 1;
    if (argc < 3 || !ReadNumber(argv[2], &type)) {
        return Usage();
    }
    DWORD services = 0;
    DWORD error = ERROR_SUCCESS;
    if (std::strcmp(argv[1], "power") == 0 && argc == 3) {
        error = platform::RaisePowerEvent(type, &services);
    } else if (std::strcmp(argv[1], "session") == 0 && argc <= 4 &&
               (argc == 3 || ReadNumber(argv[3], &session))) {
        error = platform::RaiseSessionChange(type, session, &services);
    } else {
        return Usage();
    }
    if (error != ERROR_SUCCESS) {
        std::fprintf(stderr, "platform-raise-event: refused with error %u\n", static_cast<unsigned>(error));
        return 1;
    }
    std::printf("sent to %u service(s)\n", static_cast<unsigned>(services));
    return 0;
}
