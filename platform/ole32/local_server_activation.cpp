// Activation of a class served by a local server: the running server first, else a start (one
// client at a time across the prefix) and a wait for the class to be registered.
#include <chrono>
#include <optional>
#include <thread>

#include "platform/advapi32/registry/registry_text.h"
#include "platform/advapi32/service_manager.h"
#include "platform/core/entry_guard.h"
#include "platform/core/handle_table.h"
#include "platform/core/server_client/server_connection.h"
#include "platform/kernel32/clock.h"
#include "platform/kernel32/process/processes.h"
#include "platform/kernel32/sync/waits.h"
#include "platform/ole32/local_server.h"
#include "platform/ole32/local_server_hook.h"
#include "platform/ole32/registered_classes.h"
#include "platform/ole32/remote/channel_connection.h"
#include "platform/ole32/remote/remote_object.h"
#include "platform/text/unicode.h"
#include "platform/winapi/guid.h"

namespace platform {
namespace {

// How often a waiting client looks for the class again (real time: registration is quick
// whatever the platform clock's speed).
constexpr auto kLookAgain = std::chrono::milliseconds(10);

// How the class's server is started, as the registry tells.
struct StartRecipe {
    std::u16string serviceName; // AppID\LocalService, when there is one
    std::u16string command;     // LocalServer32 otherwise
};

std::optional<StartRecipe> ReadStartRecipe(REFCLSID rclsid) {
    const std::u16string classKey = u"CLSID\\" + FormatGuid(rclsid);
    StartRecipe recipe;
    std::u16string appId;
    if (ReadRegistryString(HKEY_CLASSES_ROOT, classKey.c_str(), u"AppID", appId) == ERROR_SUCCESS &&
        !appId.empty()) {
        const std::u16string appKey = u"AppID\\" + appId;
        if (ReadRegistryString(HKEY_CLASSES_ROOT, appKey.c_str(), u"LocalService", recipe.serviceName) ==
                ERROR_SUCCESS &&
            !recipe.serviceName.empty()) {
            return recipe;
        }
        recipe.serviceName.clear();
    }
    const std::u16string serverKey = classKey + u"\\LocalServer32";
    if (ReadRegistryString(HKEY_CLASSES_ROOT, serverKey.c_str(), nullptr, recipe.command) != ERROR_SUCCESS ||
        recipe.command.empty()) {
        return std::nullopt;
    }
    return recipe;
}

// The service manager's start of the service, as the COM runtime's own service starter.
DWORD StartInstalledService(const char16_t* serviceName) {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (manager == nullptr) {
        return GetLastError();
    }
    SC_HANDLE service = OpenServiceW(manager, serviceName, SERVICE_START);
    DWORD error = service != nullptr ? ERROR_SUCCESS : GetLastError();
    if (service != nullptr && !StartServiceW(service, 0, nullptr)) {
        error = GetLastError();
    }
    if (service != nullptr) {
        CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
    return error;
}

// The class object from the server at the endpoint; HRESULT_RPC_S_SERVER_UNAVAILABLE when that
// server has gone (its registration is on its way out).
HRESULT AskServer(const std::u16string& endpoint, REFCLSID rclsid, REFIID riid, void** ppv) {
    HRESULT hr = S_OK;
    const std::shared_ptr<ChannelConnection> connection =
        ChannelConnection::ToEndpoint(Utf16ToUtf8(endpoint), &hr);
    if (connection == nullptr) {
        return hr;
    }
    MarshalWriter body;
    body.PutGuid(riid);
    std::vector<std::uint8_t> answer;
    if (hr = connection->Request(ChannelKind::GetClassObject, 0, rclsid, 0, body.Bytes(), &answer);
        FAILED(hr)) {
        return hr;
    }
    return RemoteObject::UnmarshalAnswer(connection, answer, riid, ppv);
}

// Starts the server; the process it runs in, when it is one of ours to watch.
HRESULT StartServer(const StartRecipe& recipe, HANDLE* process) {
    if (!recipe.serviceName.empty()) {
        const LocalServiceStarter starter = GetLocalServiceStarter();
        const DWORD error = starter != nullptr ? starter(recipe.serviceName.c_str())
                                               : StartInstalledService(recipe.serviceName.c_str());
        return error == ERROR_SUCCESS || error == ERROR_SERVICE_ALREADY_RUNNING ? S_OK
                                                                                : HRESULT_FROM_WIN32(error);
    }
    std::u16string commandLine = recipe.command + u" -Embedding";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &started)) {
        const DWORD error = GetLastError();
        return HRESULT_FROM_WIN32(error != ERROR_SUCCESS ? error : ERROR_FILE_NOT_FOUND);
    }
    CloseHandle(started.hThread);
    *process = started.hProcess;
    return S_OK;
}

class ActivationAttempt {
public:
    ActivationAttempt(std::shared_ptr<ServerConnection> server, REFCLSID rclsid)
        : m_server(std::move(server)), m_clsid(rclsid), m_name(FormatGuid(rclsid)) {}

    ~ActivationAttempt() {
        if (m_claimed) {
            protocol::Done done;
            m_server->Call(protocol::ReleaseComServerStartRequest{m_name}, &done);
        }
        if (m_process != nullptr) {
            CloseHandle(m_process);
        }
    }

    HRESULT Run(REFIID riid, void** ppv) {
        std::optional<StartRecipe> recipe;
        bool recipeRead = false;
        const ULONGLONG deadline = GetTickCount64() + kLocalServerStartTimeoutMs;
        for (;;) {
            protocol::FindComClassRequest::Reply running;
            const DWORD found = m_server->Call(protocol::FindComClassRequest{m_name}, &running);
            if (found == ERROR_SUCCESS) {
                const HRESULT hr = AskServer(running.endpoint, m_clsid, riid, ppv);
                if (hr != HRESULT_RPC_S_SERVER_UNAVAILABLE && hr != CO_E_SERVER_STOPPING) {
                    return hr;
                }
            } else if (found != ERROR_FILE_NOT_FOUND) {
                return CO_E_SERVER_EXEC_FAILURE; // no platform server to ask
            } else if (!m_started) {
                if (!recipeRead) {
                    recipe = ReadStartRecipe(m_clsid);
                    recipeRead = true;
                }
                if (!recipe) {
                    return REGDB_E_CLASSNOTREG;
                }
                protocol::Done done;
                const DWORD claim = m_server->Call(protocol::ClaimComServerStartRequest{m_name}, &done);
                if (claim == ERROR_SUCCESS) {
                    m_claimed = true;
                    // The class may have come up between the look-up and the claim.
                    if (m_server->Call(protocol::FindComClassRequest{m_name}, &running) != ERROR_SUCCESS) {
                        if (const HRESULT hr = StartServer(*recipe, &m_process); FAILED(hr)) {
                            return hr;
                        }
                        m_started = true;
                    }
                    continue;
                }
                if (claim != ERROR_ALREADY_EXISTS) {
                    return CO_E_SERVER_EXEC_FAILURE;
                }
                // Another client is starting it: wait for the same server.
            } else if (m_process != nullptr && WaitForSingleObject(m_process, 0) == WAIT_OBJECT_0) {
                return CO_E_SERVER_EXEC_FAILURE; // it ended without registering the class
            }
            if (GetTickCount64() >= deadline) {
                return CO_E_SERVER_EXEC_FAILURE;
            }
            std::this_thread::sleep_for(kLookAgain);
        }
    }

private:
    const std::shared_ptr<ServerConnection> m_server;
    const CLSID m_clsid;
    const std::u16string m_name;
    bool m_claimed = false;
    bool m_started = false;
    HANDLE m_process = nullptr;
};

} // namespace

HRESULT GetLocalServerClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
    *ppv = nullptr;
    // A class this process serves itself is handed out directly.
    if (IUnknown* own = RegisteredClasses::Instance().Find(rclsid)) {
        const HRESULT hr = own->QueryInterface(riid, ppv);
        own->Release();
        return hr;
    }
    const std::shared_ptr<ServerConnection> server = ServerConnection::ForProcess();
    if (server == nullptr) {
        return CO_E_SERVER_EXEC_FAILURE;
    }
    return GuardHresult([&] { return ActivationAttempt(server, rclsid).Run(riid, ppv); });
}

} // namespace platform
