// The manager and service handles, and OpenSCManagerW, CreateServiceW, OpenServiceW, StartServiceW,
// ControlService, the queries and DeleteService, over the platform server.
#include "platform/advapi32/service_manager.h"

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/advapi32/service_database.h"
#include "platform/advapi32/user_names.h"
#include "platform/core/entry_guard.h"
#include "platform/core/handle_table.h"
#include "platform/core/server_client/server_connection.h"
#include "platform/core/server_client/service_protocol.h"
#include "platform/kernel32/clock.h"
#include "platform/kernel32/file/file_mappings.h"
#include "platform/text/text_helpers.h"
#include "platform/winapi/errors.h"

namespace platform {
namespace {

// How often a waiting caller asks again (real time: a service's answer is quick whatever the
// platform clock's speed).
constexpr auto kAskAgain = std::chrono::milliseconds(5);
// RPC_S_SERVER_UNAVAILABLE: another machine's manager is out of reach.
constexpr DWORD kRpcServerUnavailable = 1722;

// What the generic rights stand for on a service handle. Starting and stopping come with execute
// alone, and none of the three sets holds DELETE, so a caller who means to delete must ask for it
// by name or through GENERIC_ALL.
constexpr DWORD kServiceGenericRead = READ_CONTROL | SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS |
                                      SERVICE_INTERROGATE | SERVICE_ENUMERATE_DEPENDENTS;
constexpr DWORD kServiceGenericWrite = READ_CONTROL | SERVICE_CHANGE_CONFIG;
constexpr DWORD kServiceGenericExecute =
    READ_CONTROL | SERVICE_START | SERVICE_STOP | SERVICE_PAUSE_CONTINUE | SERVICE_USER_DEFINED_CONTROL;
// The manager's read and write sets leave out SC_MANAGER_CONNECT; OpenSCManagerW adds that right
// itself, whatever the caller asked for.
constexpr DWORD kManagerGenericRead =
    READ_CONTROL | SC_MANAGER_ENUMERATE_SERVICE | SC_MANAGER_QUERY_LOCK_STATUS;
constexpr DWORD kManagerGenericWrite =
    READ_CONTROL | SC_MANAGER_CREATE_SERVICE | SC_MANAGER_MODIFY_BOOT_CONFIG;
constexpr DWORD kManagerGenericExecute = READ_CONTROL | SC_MANAGER_CONNECT | SC_MANAGER_LOCK;

// Replaces the generic bits by the given sets and keeps every other bit. GENERIC_READ |
// SERVICE_START on a service becomes kServiceGenericRead | SERVICE_START. LookUp compares specific
// bits only, so a generic bit left unmapped would never satisfy it.
DWORD MapGeneric(DWORD access, DWORD read, DWORD write, DWORD execute, DWORD all) {
    DWORD mapped = access & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
    mapped |= (access & GENERIC_READ) != 0 ? read : 0;
    mapped |= (access & GENERIC_WRITE) != 0 ? write : 0;
    mapped |= (access & GENERIC_EXECUTE) != 0 ? execute : 0;
    mapped |= (access & GENERIC_ALL) != 0 ? all : 0;
    return mapped;
}

// Carries nothing but the rights fixed when the handle was opened. LookUp reads the member
// "access" from either object type, so both must keep that name.
class ServiceManagerObject final : public KernelObject {
public:
    explicit ServiceManagerObject(DWORD granted) : access(granted) {}
    const DWORD access;
};

// Holds the service's name, not its state: each operation asks the server or the database again by
// that name. A handle can therefore outlive the service's key, and the functions below have to
// expect that.
class ServiceObject final : public KernelObject {
public:
    ServiceObject(std::u16string serviceName, DWORD granted)
        : name(std::move(serviceName)), access(granted) {}
    const std::u16string name;
    const DWORD access;
};

// An SC_HANDLE is the handle table's own value under another type, so these two casts are the
// whole conversion.
SC_HANDLE ToScHandle(HANDLE handle) {
    return reinterpret_cast<SC_HANDLE>(handle);
}

HANDLE FromScHandle(SC_HANDLE handle) {
    return reinterpret_cast<HANDLE>(handle);
}

// The handle's object with the right, or null with the last error set.
template <class T> std::shared_ptr<T> LookUp(SC_HANDLE handle, DWORD right) {
    // The shared pointer keeps the object alive for the length of the call, even if another thread
    // closes the handle meanwhile.
    std::shared_ptr<T> object = HandleTable::Instance().LookupAs<T>(FromScHandle(handle));
    if (object != nullptr && (object->access & right) != right) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return object;
}

// Sets the error and yields FALSE in one expression, so that a caller can leave with "return
// Fail(...)". TakeServiceName relies on FALSE converting to false.
BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

SC_HANDLE FailHandle(DWORD error) {
    SetLastError(error);
    return nullptr;
}

// The service name given with the manager's handle, checked; false with the last error set.
bool TakeServiceName(SC_HANDLE manager, DWORD right, LPCWSTR given, std::u16string* name) {
    // The handle and its right are tested before the name, so a bad handle is reported even when
    // the name is bad too.
    if (LookUp<ServiceManagerObject>(manager, right) == nullptr) {
        return false;
    }
    if (given == nullptr) {
        return Fail(ERROR_INVALID_NAME);
    }
    *name = given;
    // The name is already in the caller's string when this check fails, so it may be used only
    // after a true result.
    if (const DWORD invalid = CheckServiceName(*name); invalid != ERROR_SUCCESS) {
        return Fail(invalid);
    }
    return true;
}

// The last step of both CreateServiceW and OpenServiceW. The rights mapped here stay with the
// handle, and LookUp tests later calls against them.
SC_HANDLE NewServiceHandle(const std::u16string& name, DWORD desiredAccess) {
    const DWORD access = MapGeneric(desiredAccess, kServiceGenericRead, kServiceGenericWrite,
                                    kServiceGenericExecute, SERVICE_ALL_ACCESS);
    return ToScHandle(HandleTable::Instance().Insert(std::make_shared<ServiceObject>(name, access)));
}

// The server's answer to one request, ERROR_BROKEN_PIPE style errors when there is no server.
template <class Request> DWORD Ask(const Request& request, typename Request::Reply* reply) {
    const std::shared_ptr<ServerConnection> connection = ServerConnection::ForProcess();
    if (connection == nullptr) {
        // The fallback makes sure that a missing connection is never returned as ERROR_SUCCESS,
        // which callers would take to mean that the reply was filled in.
        const DWORD error = GetLastError();
        return error != ERROR_SUCCESS ? error : ERROR_BROKEN_PIPE;
    }
    return connection->Call(request, reply);
}

// The account a service installed by this process runs as, in ObjectName's form.
std::u16string OwnAccountName() {
    // The effective user decides: root gives LocalSystem, and a user called alice gives ".\alice".
    return ::geteuid() == 0 ? std::u16string(u"LocalSystem") : u".\\" + EffectiveUserName();
}

// Accepts the account with or without its ".\" prefix, ignoring case.
bool NamesOwnAccount(std::u16string_view name) {
    const std::u16string own = OwnAccountName();
    if (EqualsNoCase(name, own)) {
        return true;
    }
    // substr(2) drops the two characters of ".\". Root is excluded because its name has no prefix:
    // LocalSystem would be cut to "calSystem". The view points into "own", which must stay a named
    // local.
    return ::geteuid() != 0 && EqualsNoCase(name, std::u16string_view(own).substr(2));
}

// Reads a list of null-terminated names that ends with an empty one; a null pointer gives no
// names.
std::vector<std::u16string> ReadNameList(LPCWSTR list) {
    std::vector<std::u16string> names;
    if (list == nullptr) {
        return names;
    }
    // A list longer than any service database holds is cut here.
    for (std::size_t count = 0; *list != 0 && count < 1024; ++count) {
        // The copy stops at the name's null, and size() + 1 steps over it. For "A\0B\0\0" the
        // pointer moves two characters after A and two after B, then stands on the closing null,
        // which ends the loop.
        const std::u16string name(list);
        names.push_back(name);
        list += name.size() + 1;
    }
    return names;
}

// The service type is passed in separately, read from the configuration by ServiceType. The values
// are listed by position, so their order must follow the fields of SERVICE_STATUS.
void FillStatus(DWORD type, const protocol::ServiceStatusReply& reply, SERVICE_STATUS* status) {
    *status = SERVICE_STATUS{type,
                             reply.state,
                             reply.controlsAccepted,
                             reply.win32ExitCode,
                             reply.specificExitCode,
                             reply.checkPoint,
                             reply.waitHint};
}

// A configuration that can't be read counts as an own-process service, so a status can still be
// filled in when the key is gone.
DWORD ServiceType(const std::u16string& name) {
    ServiceConfig config;
    return ReadServiceConfig(name, &config) == ERROR_SUCCESS ? config.type : SERVICE_WIN32_OWN_PROCESS;
}

// Asks again until the predicate holds for the status, the process fails the start, or the time
// is up.
DWORD AwaitDispatch(const std::u16string& name) {
    // The deadline runs on the platform's tick count, while the pause between questions is real
    // time.
    const ULONGLONG deadline = GetTickCount64() + kServiceRequestTimeoutMs;
    for (;;) {
        protocol::ServiceStatusReply status;
        if (const DWORD error = Ask(protocol::QueryServiceStatusRequest{name}, &status);
            error != ERROR_SUCCESS) {
            return error;
        }
        // Tested before the stopped state, so a status that is both dispatched and stopped counts
        // as a successful start.
        if (status.dispatched) {
            return ERROR_SUCCESS;
        }
        // Stopped without having been dispatched: the start has failed, and there is no point in
        // waiting for the deadline.
        if (status.state == SERVICE_STOPPED) {
            return ERROR_PROCESS_ABORTED;
        }
        // Checked after the question, so the server is asked at least once however late the caller
        // is.
        if (GetTickCount64() >= deadline) {
            return ERROR_SERVICE_REQUEST_TIMEOUT;
        }
        std::this_thread::sleep_for(kAskAgain);
    }
}

// Polls for the answer to one control, picked out by the sequence number that the server gave when
// it took the control. ERROR_SUCCESS means only that an answer came; what the handler returned is
// in outcome->result, and the caller must look at it.
DWORD AwaitAnswer(const std::u16string& name, std::uint32_t sequence,
                  protocol::ServiceControlOutcomeRequest::Reply* outcome) {
    const ULONGLONG deadline = GetTickCount64() + kServiceRequestTimeoutMs;
    for (;;) {
        if (const DWORD error = Ask(protocol::ServiceControlOutcomeRequest{name, sequence}, outcome);
            error != ERROR_SUCCESS) {
            return error;
        }
        if (outcome->done) {
            return ERROR_SUCCESS;
        }
        if (GetTickCount64() >= deadline) {
            return ERROR_SERVICE_REQUEST_TIMEOUT;
        }
        std::this_thread::sleep_for(kAskAgain);
    }
}

// The right a control needs on the service's handle.
DWORD ControlRight(DWORD control) {
    switch (control) {
    case SERVICE_CONTROL_STOP:
        return SERVICE_STOP;
    case SERVICE_CONTROL_INTERROGATE:
        return SERVICE_INTERROGATE;
    default:
        // Codes from SERVICE_CONTROL_USER_FIRST upwards are the service's own. Those below it that
        // have no case above, pause and continue among them, share one right.
        return control >= SERVICE_CONTROL_USER_FIRST ? SERVICE_USER_DEFINED_CONTROL : SERVICE_PAUSE_CONTINUE;
    }
}

// Lays the configuration out as Windows does: the record, then its texts behind it.
class ConfigWriter {
public:
    // Used in two passes: one writer only counts and a second one puts the texts down. Both start
    // at the same offset behind the record and advance by the same formula, so the second ends
    // where the first did if it gets the same texts.
    explicit ConfigWriter(std::size_t textOffset) : m_used(textOffset) {}

    // The bytes the texts need, counted before anything is written.
    void Count(std::u16string_view text) { m_used += (text.size() + 1) * sizeof(char16_t); }

    // Does no bounds check: the caller must have compared the counted size with its buffer first.
    // "ab" takes (2 + 1) * 2 = 6 bytes. The length comes from the view, so nulls inside a text are
    // copied too. The returned pointer lies in the caller's buffer and lives no longer than it.
    LPWSTR Put(BYTE* base, std::u16string_view text) {
        auto* place = reinterpret_cast<LPWSTR>(base + m_used);
        std::memcpy(place, text.data(), text.size() * sizeof(char16_t));
        place[text.size()] = 0;
        m_used += (text.size() + 1) * sizeof(char16_t);
        return place;
    }

    // Includes the starting offset, so after counting this is the size of the whole buffer and not
    // of the texts alone.
    std::size_t Used() const { return m_used; }

private:
    std::size_t m_used;
};

} // namespace
} // namespace platform

using namespace platform;

SC_HANDLE OpenSCManagerW(LPCWSTR lpMachineName, LPCWSTR lpDatabaseName, DWORD dwDesiredAccess) {
    return GuardLastError(static_cast<SC_HANDLE>(nullptr), [&]() -> SC_HANDLE {
        // Null or an empty string means this machine. Any other name is refused without being
        // compared with the machine's own.
        if (lpMachineName != nullptr && *lpMachineName != 0) {
            return FailHandle(kRpcServerUnavailable);
        }
        if (lpDatabaseName != nullptr &&
            !EqualsNoCase(std::u16string_view(lpDatabaseName), u"ServicesActive")) {
            return FailHandle(ERROR_DATABASE_DOES_NOT_EXIST);
        }
        // Connecting already here reports an absent server when the manager is opened, not at the
        // first request made with the handle.
        if (ServerConnection::ForProcess() == nullptr) {
            return nullptr;
        }
        // SC_MANAGER_CONNECT is always added, because OpenServiceW demands it of the handle.
        const DWORD access = MapGeneric(dwDesiredAccess | SC_MANAGER_CONNECT, kManagerGenericRead,
                                        kManagerGenericWrite, kManagerGenericExecute, SC_MANAGER_ALL_ACCESS);
        return ToScHandle(HandleTable::Instance().Insert(std::make_shared<ServiceManagerObject>(access)));
    });
}

SC_HANDLE CreateServiceW(SC_HANDLE hSCManager, LPCWSTR lpServiceName, LPCWSTR lpDisplayName,
                         DWORD dwDesiredAccess, DWORD dwServiceType, DWORD dwStartType, DWORD dwErrorControl,
                         LPCWSTR lpBinaryPathName, LPCWSTR lpLoadOrderGroup, LPDWORD lpdwTagId,
                         LPCWSTR lpDependencies, LPCWSTR lpServiceStartName, LPCWSTR) {
    return GuardLastError(static_cast<SC_HANDLE>(nullptr), [&]() -> SC_HANDLE {
        std::u16string name;
        if (!TakeServiceName(hSCManager, SC_MANAGER_CREATE_SERVICE, lpServiceName, &name)) {
            return nullptr;
        }
        const DWORD processKinds = SERVICE_WIN32_OWN_PROCESS | SERVICE_WIN32_SHARE_PROCESS;
        // The type must name at least one process kind, and may add the interactive flag but
        // nothing else: the interactive flag alone fails the first mask, and a driver type fails
        // both. A request for a tag is refused, which is why QueryServiceConfigW can report tag 0.
        if (lpBinaryPathName == nullptr || *lpBinaryPathName == 0 || lpdwTagId != nullptr ||
            (dwServiceType & processKinds) == 0 ||
            (dwServiceType & ~(processKinds | SERVICE_INTERACTIVE_PROCESS)) != 0 ||
            dwStartType > SERVICE_DISABLED || dwErrorControl > SERVICE_ERROR_CRITICAL) {
            return FailHandle(ERROR_INVALID_PARAMETER);
        }
        // Only the installing process's own account is accepted; null stands for the same account.
        // The password parameter has no name and is ignored.
        if (lpServiceStartName != nullptr && !NamesOwnAccount(lpServiceStartName)) {
            return FailHandle(ERROR_INVALID_SERVICE_ACCOUNT);
        }
        // This has to come before the write: the failure paths below remove the key, and would
        // otherwise take an existing service's configuration with them.
        if (ServiceKeyExists(name)) {
            return FailHandle(ERROR_SERVICE_EXISTS);
        }
        ServiceConfig config;
        config.type = dwServiceType;
        config.startType = dwStartType;
        config.errorControl = dwErrorControl;
        config.imagePath = lpBinaryPathName;
        config.displayName = lpDisplayName != nullptr && *lpDisplayName != 0 ? lpDisplayName : name;
        // Stored in the canonical form, not as the caller spelled it: "alice" is saved as
        // ".\alice".
        config.objectName = OwnAccountName();
        config.loadOrderGroup = lpLoadOrderGroup != nullptr ? lpLoadOrderGroup : u"";
        config.dependencies = ReadNameList(lpDependencies);
        if (const DWORD unwritten = WriteServiceConfig(name, config); unwritten != ERROR_SUCCESS) {
            // A failed write may have left part of the key behind, and that would make the next
            // attempt fail with ERROR_SERVICE_EXISTS.
            RemoveServiceKey(name);
            return FailHandle(unwritten);
        }
        protocol::Done done;
        // The server hears of the service only once its configuration is written. If it refuses,
        // the key is taken back, so that no service stays in the database that the server does not
        // know.
        if (const DWORD refused = Ask(protocol::InstallServiceRequest{name}, &done);
            refused != ERROR_SUCCESS) {
            RemoveServiceKey(name);
            return FailHandle(refused);
        }
        return NewServiceHandle(name, dwDesiredAccess);
    });
}

SC_HANDLE OpenServiceW(SC_HANDLE hSCManager, LPCWSTR lpServiceName, DWORD dwDesiredAccess) {
    return GuardLastError(static_cast<SC_HANDLE>(nullptr), [&]() -> SC_HANDLE {
        std::u16string name;
        if (!TakeServiceName(hSCManager, SC_MANAGER_CONNECT, lpServiceName, &name)) {
            return nullptr;
        }
        // The database decides whether a service exists; the server is not asked.
        if (!ServiceKeyExists(name)) {
            return FailHandle(ERROR_SERVICE_DOES_NOT_EXIST);
        }
        return NewServiceHandle(name, dwDesiredAccess);
    });
}

BOOL StartServiceW(SC_HANDLE hService, DWORD dwNumServiceArgs, LPCWSTR* lpServiceArgVectors) {
    return GuardLastError(FALSE, [&]() -> BOOL {
        const std::shared_ptr<ServiceObject> service = LookUp<ServiceObject>(hService, SERVICE_START);
        if (service == nullptr) {
            return FALSE;
        }
        // A null array is fine as long as the count is zero.
        if (dwNumServiceArgs != 0 && lpServiceArgVectors == nullptr) {
            return Fail(ERROR_INVALID_PARAMETER);
        }
        protocol::StartServiceRequest request;
        request.name = service->name;
        for (DWORD i = 0; i < dwNumServiceArgs; ++i) {
            // A null entry becomes an empty argument, so the later ones keep their positions.
            request.arguments.emplace_back(lpServiceArgVectors[i] != nullptr ? lpServiceArgVectors[i] : u"");
        }
        protocol::Done done;
        if (const DWORD refused = Ask(request, &done); refused != ERROR_SUCCESS) {
            return Fail(refused);
        }
        // The server's consent alone does not end the call; it waits until the service has been
        // dispatched. TRUE does not promise SERVICE_RUNNING, as AwaitDispatch looks at no state
        // but stopped.
        const DWORD outcome = AwaitDispatch(service->name);
        return outcome == ERROR_SUCCESS ? TRUE : Fail(outcome);
    });
}

BOOL ControlService(SC_HANDLE hService, DWORD dwControl, LPSERVICE_STATUS lpServiceStatus) {
    return GuardLastError(FALSE, [&]() -> BOOL {
        const std::shared_ptr<ServiceObject> service =
            LookUp<ServiceObject>(hService, ControlRight(dwControl));
        if (service == nullptr) {
            return FALSE;
        }
        if (lpServiceStatus == nullptr) {
            return Fail(ERROR_INVALID_PARAMETER);
        }
        const DWORD type = ServiceType(service->name);
        protocol::ControlServiceRequest::Reply ticket;
        if (const DWORD refused = Ask(protocol::ControlServiceRequest{service->name, dwControl}, &ticket);
            refused != ERROR_SUCCESS) {
            protocol::ServiceStatusReply status;
            // A refused control still gives the caller the current status when the server can
            // supply it. Fail comes after this question because the question may itself change the
            // last error.
            if (Ask(protocol::QueryServiceStatusRequest{service->name}, &status) == ERROR_SUCCESS) {
                FillStatus(type, status, lpServiceStatus);
            }
            return Fail(refused);
        }
        protocol::ServiceControlOutcomeRequest::Reply outcome;
        if (const DWORD unanswered = AwaitAnswer(service->name, ticket.sequence, &outcome);
            unanswered != ERROR_SUCCESS) {
            // Without an answer in time, the caller's status record is left untouched. The control
            // has been sent all the same, and the service may still act on it.
            return Fail(unanswered);
        }
        // Filled in before the handler's result is looked at, so the caller gets the status even
        // when the handler returned an error.
        FillStatus(type, outcome.status, lpServiceStatus);
        return outcome.result == NO_ERROR ? TRUE : Fail(outcome.result);
    });
}

BOOL QueryServiceStatus(SC_HANDLE hService, LPSERVICE_STATUS lpServiceStatus) {
    return GuardLastError(FALSE, [&]() -> BOOL {
        SERVICE_STATUS_PROCESS status{};
        DWORD needed = 0;
        if (lpServiceStatus == nullptr) {
            return Fail(ERROR_INVALID_PARAMETER);
        }
        // Passes "needed" only because the extended query refuses a null pointer there; the value
        // is not used. The handle, its right and the server's answer are all checked in that call,
        // which also leaves the last error.
        if (!QueryServiceStatusEx(hService, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&status),
                                  sizeof status, &needed)) {
            return FALSE;
        }
        // SERVICE_STATUS has the same fields in the same order as the start of
        // SERVICE_STATUS_PROCESS, so copying its size drops just the process id and the flags.
        std::memcpy(lpServiceStatus, &status, sizeof *lpServiceStatus);
        return TRUE;
    });
}

BOOL QueryServiceStatusEx(SC_HANDLE hService, SC_STATUS_TYPE InfoLevel, LPBYTE lpBuffer, DWORD cbBufSize,
                          LPDWORD pcbBytesNeeded) {
    return GuardLastError(FALSE, [&]() -> BOOL {
        const std::shared_ptr<ServiceObject> service = LookUp<ServiceObject>(hService, SERVICE_QUERY_STATUS);
        if (service == nullptr) {
            return FALSE;
        }
        if (InfoLevel != SC_STATUS_PROCESS_INFO) {
            return Fail(ERROR_INVALID_LEVEL);
        }
        if (pcbBytesNeeded == nullptr) {
            return Fail(ERROR_INVALID_ADDRESS);
        }
        *pcbBytesNeeded = sizeof(SERVICE_STATUS_PROCESS);
        // The needed size is already written at this point, so a caller can ask with a null buffer
        // first and come back with one that is large enough.
        if (lpBuffer == nullptr || cbBufSize < sizeof(SERVICE_STATUS_PROCESS)) {
            return Fail(ERROR_INSUFFICIENT_BUFFER);
        }
        protocol::ServiceStatusReply status;
        if (const DWORD error = Ask(protocol::QueryServiceStatusRequest{service->name}, &status);
            error != ERROR_SUCCESS) {
            return Fail(error);
        }
        const SERVICE_STATUS_PROCESS record{ServiceType(service->name),
                                            status.state,
                                            status.controlsAccepted,
                                            status.win32ExitCode,
                                            status.specificExitCode,
                                            status.checkPoint,
                                            status.waitHint,
                                            status.processId,
                                            0};
        // The record is built aside and copied as bytes, since the caller's byte buffer need not
        // be aligned for it.
        std::memcpy(lpBuffer, &record, sizeof record);
        return TRUE;
    });
}

BOOL QueryServiceConfigW(SC_HANDLE hService, LPQUERY_SERVICE_CONFIGW lpServiceConfig, DWORD cbBufSize,
                         LPDWORD pcbBytesNeeded) {
    return GuardLastError(FALSE, [&]() -> BOOL {
        const std::shared_ptr<ServiceObject> service = LookUp<ServiceObject>(hService, SERVICE_QUERY_CONFIG);
        if (service == nullptr) {
            return FALSE;
        }
        if (pcbBytesNeeded == nullptr) {
            return Fail(ERROR_INVALID_ADDRESS);
        }
        ServiceConfig config;
        if (const DWORD unread = ReadServiceConfig(service->name, &config); unread != ERROR_SUCCESS) {
            // The handle was opened while the key existed, so a key that is missing now means the
            // service was deleted in the meantime.
            return Fail(unread == ERROR_SERVICE_DOES_NOT_EXIST ? ERROR_SERVICE_MARKED_FOR_DELETE : unread);
        }
        std::u16string dependencies;
        // Each name brings its own null, and Put adds the one that closes the list: A and B become
        // "A\0B\0", 4 characters, and take (4 + 1) * 2 = 10 bytes. No dependencies leave a single
        // null.
        for (const std::u16string& name : config.dependencies) {
            dependencies += name + u'\0';
        }
        const std::u16string_view texts[] = {config.imagePath, config.loadOrderGroup, dependencies,
                                             config.objectName, config.displayName};
        ConfigWriter counter(sizeof(QUERY_SERVICE_CONFIGW));
        for (const std::u16string_view text : texts) {
            counter.Count(text);
        }
        *pcbBytesNeeded = static_cast<DWORD>(counter.Used());
        // Tested before the first write, so a short buffer stays unchanged while the caller learns
        // the full size.
        if (lpServiceConfig == nullptr || cbBufSize < counter.Used()) {
            return Fail(ERROR_INSUFFICIENT_BUFFER);
        }
        auto* base = reinterpret_cast<BYTE*>(lpServiceConfig);
        ConfigWriter writer(sizeof(QUERY_SERVICE_CONFIGW));
        lpServiceConfig->dwServiceType = config.type;
        lpServiceConfig->dwStartType = config.startType;
        lpServiceConfig->dwErrorControl = config.errorControl;
        lpServiceConfig->dwTagId = 0;
        // The indexes follow the order of "texts" above; a text added or moved there must be
        // changed here too, or the fields get each other's strings.
        lpServiceConfig->lpBinaryPathName = writer.Put(base, texts[0]);
        lpServiceConfig->lpLoadOrderGroup = writer.Put(base, texts[1]);
        lpServiceConfig->lpDependencies = writer.Put(base, texts[2]);
        lpServiceConfig->lpServiceStartName = writer.Put(base, texts[3]);
        lpServiceConfig->lpDisplayName = writer.Put(base, texts[4]);
        return TRUE;
    });
}

BOOL DeleteService(SC_HANDLE hService) {
    return GuardLastError(FALSE, [&]() -> BOOL {
        const std::shared_ptr<ServiceObject> service = LookUp<ServiceObject>(hService, DELETE);
        if (service == nullptr) {
            return FALSE;
        }
        // The key is already gone, so an earlier deletion got this far and this handle merely
        // outlived it.
        if (!ServiceKeyExists(service->name)) {
            return Fail(ERROR_SERVICE_MARKED_FOR_DELETE);
        }
        protocol::Done done;
        // The server is asked first and the key removed only with its consent, so a refusal leaves
        // the configuration whole.
        if (const DWORD refused = Ask(protocol::DeleteServiceRequest{service->name}, &done);
            refused != ERROR_SUCCESS) {
            return Fail(refused);
        }
        const DWORD removed = RemoveServiceKey(service->name);
        return removed == ERROR_SUCCESS ? TRUE : Fail(removed);
    });
}

BOOL CloseServiceHandle(SC_HANDLE hSCObject) {
    return GuardLastError(FALSE, [&]() -> BOOL {
        HandleTable& table = HandleTable::Instance();
        // Tries both object types, so that this function closes manager and service handles only
        // and leaves a handle of another kind open.
        if (table.LookupAs<ServiceManagerObject>(FromScHandle(hSCObject)) == nullptr &&
            table.LookupAs<ServiceObject>(FromScHandle(hSCObject)) == nullptr) {
            return FALSE;
        }
        return table.Close(FromScHandle(hSCObject)) ? TRUE : FALSE;
    });
}
