// CoRegisterClassObject and CoRevokeClassObject, published to the platform server, and the stop of a local
// server.
#include "platform/ole32/local_server.h"

#include "platform/core/entry_guard.h"
#include "platform/core/server_client/server_connection.h"
#include "platform/ole32/apartment.h"
#include "platform/ole32/registered_classes.h"
#include "platform/ole32/remote/local_server_endpoint.h"
#include "platform/text/unicode.h"
#include "platform/winapi/guid.h"

// Publishes this process's class objects to other processes and withdraws them again. Registering
// obtains the process's endpoint and server connection, adds the object to the local
// RegisteredClasses table, then announces the class and the endpoint's path to the platform
// server. Two cookies result: the local one goes to the caller, the server's is stored with the
// table entry. Revoking turns the local cookie back into the object and the server's cookie, and
// withdraws both sides. Stopping the endpoint is a separate step that revokes nothing itself.
HRESULT CoRegisterClassObject(REFCLSID rclsid, LPUNKNOWN pUnk, DWORD dwClsContext, DWORD flags,
                              LPDWORD lpdwRegister) {
    return platform::GuardHresult([&]() -> HRESULT {
        if (lpdwRegister == nullptr) {
            return E_INVALIDARG;
        }
        *lpdwRegister = 0;
        // Only the local-server bit of the context is tested, so 0x5 (in-process and local) passes
        // while 0x1 fails. The flags must match one of the two values exactly.
        if (pUnk == nullptr || (dwClsContext & CLSCTX_LOCAL_SERVER) == 0 ||
            (flags != REGCLS_MULTIPLEUSE && flags != REGCLS_MULTI_SEPARATE)) {
            return E_INVALIDARG;
        }
        if (!platform::ComUsableOnThisThread()) {
            return CO_E_NOTINITIALIZED;
        }
        HRESULT hr = S_OK;
        const std::shared_ptr<platform::LocalServerEndpoint> endpoint =
            platform::LocalServerEndpoint::ForProcess(&hr);
        // hr carries the reason why no endpoint could be had.
        if (endpoint == nullptr) {
            return hr;
        }
        const std::shared_ptr<platform::ServerConnection> server = platform::ServerConnection::ForProcess();
        if (server == nullptr) {
            return HRESULT_FROM_WIN32(GetLastError());
        }
        // In the table before it is published: a client that finds it may ask for it at once.
        platform::RegisteredClasses& classes = platform::RegisteredClasses::Instance();
        const DWORD cookie = classes.Add(rclsid, pUnk);
        platform::protocol::RegisterComClassRequest::Reply reply;
        const DWORD error =
            server->Call(platform::protocol::RegisterComClassRequest{platform::FormatGuid(rclsid),
                                                                     platform::Utf8ToUtf16(endpoint->Path())},
                         &reply);
        // Undoes the local entry, so a class the server refused is not left in the table. The
        // caller's cookie is still 0 here.
        if (error != ERROR_SUCCESS) {
            IUnknown* classObject = nullptr;
            std::uint32_t unused = 0;
            if (classes.Remove(cookie, &classObject, &unused)) {
                classObject->Release();
            }
            return HRESULT_FROM_WIN32(error);
        }
        // Kept for CoRevokeClassObject, since the server knows the registration by its own cookie
        // and not by the caller's.
        classes.SetPublished(cookie, reply.cookie);
        *lpdwRegister = cookie;
        return S_OK;
    });
}

HRESULT CoRevokeClassObject(DWORD dwRegister) {
    return platform::GuardHresult([&]() -> HRESULT {
        IUnknown* classObject = nullptr;
        std::uint32_t serverCookie = 0;
        if (!platform::RegisteredClasses::Instance().Remove(dwRegister, &classObject, &serverCookie)) {
            return CO_E_OBJNOTREG;
        }
        // A connection that broke took the registration with it: nothing left to withdraw there.
        if (const auto server = platform::ServerConnection::ForProcess();
            server != nullptr && serverCookie != 0) {
            platform::protocol::Done done;
            // The answer does not change the result: the local entry is already gone.
            server->Call(platform::protocol::RevokeComClassRequest{serverCookie}, &done);
        }
        // Remove passed the table's reference to this function, which gives it up last.
        classObject->Release();
        return S_OK;
    });
}

namespace platform {

void StopLocalServer() {
    LocalServerEndpoint::StopForProcess();
}

} // namespace platform
