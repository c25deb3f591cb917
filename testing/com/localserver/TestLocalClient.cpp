// comlocalcli.exe: a second client process of the local-server tests.
//     calls <n>          activates the test class and makes n calls; 0 when every one ran on
//                        the server's main thread and saw this process as its caller
//     hold <file name>   makes two objects, then creates the file in the prefix and waits to be
//                        killed
//     signal             activates and signals the server's wait
// Other exit codes: 10 and above, a failure (see below).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/core/prefix.h"
#include "platform/ole32/activation.h"
#include "platform/ole32/apartment.h"
#include "platform/win32.h"
#include "testing/com/localserver/LocalTestInterface.h"

namespace {

constexpr int kActivationFailed = 10;
constexpr int kCallFailed = 11;
constexpr int kWrongThread = 12;
constexpr int kWrongCaller = 13;
constexpr int kUsage = 14;

ITestLocal* Activate() {
    ITestLocal* object = nullptr;
    if (FAILED(CoCreateInstance(CLSID_TestLocal, nullptr, CLSCTX_LOCAL_SERVER, IID_ITestLocal,
                                reinterpret_cast<void**>(&object)))) {
        return nullptr;
    }
    return object;
}

int MakeCalls(ITestLocal* object, int count) {
    for (int i = 0; i < count; ++i) {
        TestLocation where{};
        if (object->WhereAmI(&where.threadId, &where.mainThreadId, &where.callerProcessId,
                             &where.callerUserId, &where.serverProcessId) != S_OK) {
            return kCallFailed;
        }
        if (where.threadId != where.mainThreadId) {
            return kWrongThread;
        }
        if (where.callerProcessId != static_cast<DWORD>(::getpid())) {
            return kWrongCaller;
        }
    }
    return 0;
}

int Hold(const char* fileName) {
    ITestLocal* second = Activate();
    ITestLocal* first = Activate();
    LONG sum = 0;
    if (first == nullptr || second == nullptr || first->Add(1, 2, &sum) != S_OK ||
        second->Add(3, 4, &sum) != S_OK) {
        return kActivationFailed;
    }
    if (FILE* file = std::fopen(platform::PrefixFile(fileName).c_str(), "w")) {
        std::fclose(file);
    }
    for (;;) {
        ::pause(); // the test kills this process while it holds both objects
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
        return kUsage;
    }
    if (std::strcmp(argv[1], "hold") == 0 && argc == 3) {
        return Hold(argv[2]);
    }
    ITestLocal* object = Activate();
    if (object == nullptr) {
        return kActivationFailed;
    }
    int result = kUsage;
    if (std::strcmp(argv[1], "calls") == 0 && argc == 3) {
        result = MakeCalls(object, std::atoi(argv[2]));
    } else if (std::strcmp(argv[1], "signal") == 0) {
        result = object->Signal() == S_OK ? 0 : kCallFailed;
    }
    object->Release();
    CoUninitialize();
    return result;
}
