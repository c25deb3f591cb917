// ComClassService: the requests that register, look up and claim local COM classes, and their release when a
// client goes.
#include "platform/server/com_class_service.h"

#include "platform/server/class_owner.h"

namespace platform::server {
namespace {

// Registrations one client may hold: a server registers a handful of classes.
constexpr std::size_t kMaxRegistrationsPerClient = 64;

// Checks the shape only: 38 characters are two braces around the 36 of a GUID's text. What stands
// between the braces is not looked at.
bool PlausibleClassName(const std::u16string& clsid) {
    return clsid.size() == 38 && clsid.front() == u'{' && clsid.back() == u'}';
}

} // namespace

void ComClassService::Register(RequestRouter& router) {
    using namespace protocol;
    router.On<RegisterComClassRequest>([this](Client& client, const RegisterComClassRequest& request,
                                              RegisterComClassRequest::Reply& reply, std::vector<UniqueFd>&) {
        if (!PlausibleClassName(request.clsid) || request.endpoint.empty()) {
            return ERROR_INVALID_PARAMETER;
        }
        std::size_t held = 0;
        // Counted afresh from the list, so there is no counter to keep in step with revocations
        // and departed clients. With 63 held, one more is accepted; with 64 the request is
        // refused.
        for (const Registration& entry : m_registrations) {
            held += entry.client == client.Id() ? 1 : 0;
        }
        if (held >= kMaxRegistrationsPerClient) {
            return ERROR_NOT_ENOUGH_QUOTA;
        }
        // Asked after the cheap checks, because it may read the registry, and before anything is
        // changed, so a refused request leaves no cookie, registration or dropped claim behind.
        if (const DWORD denied = MayServeClass(client.GetAccount(), request.clsid); denied != ERROR_SUCCESS) {
            return denied;
        }
        const std::uint32_t cookie = m_nextCookie++;
        // A class may be entered more than once, by one client or several. The newest goes to the
        // end, and a lookup keeps answering with the oldest until that one is revoked or its
        // client goes.
        m_registrations.push_back(Registration{cookie, client.Id(), request.clsid, request.endpoint,
                                               static_cast<std::uint32_t>(client.GetAccount().pid)});
        // The claim goes whichever client holds it, since the process that registers need not be
        // the one that claimed the start.
        m_startClaims.erase(request.clsid); // whoever was starting it has what it waited for
        reply.cookie = cookie;
        return ERROR_SUCCESS;
    });
    router.On<RevokeComClassRequest>(
        [this](Client& client, const RevokeComClassRequest& request, Done&, std::vector<UniqueFd>&) {
            for (auto it = m_registrations.begin(); it != m_registrations.end(); ++it) {
                // A cookie counts only together with the connection that got it; another client's
                // cookie is answered like an unknown one.
                if (it->cookie == request.cookie && it->client == client.Id()) {
                    m_registrations.erase(it);
                    return ERROR_SUCCESS;
                }
            }
            return ERROR_NOT_FOUND;
        });
    router.On<FindComClassRequest>([this](Client&, const FindComClassRequest& request,
                                          FindComClassRequest::Reply& reply, std::vector<UniqueFd>&) {
        for (const Registration& entry : m_registrations) {
            if (entry.clsid == request.clsid) {
                reply.endpoint = entry.endpoint;
                reply.serverProcessId = entry.processId;
                return ERROR_SUCCESS;
            }
        }
        return ERROR_FILE_NOT_FOUND;
    });
    router.On<ClaimComServerStartRequest>(
        [this](Client& client, const ClaimComServerStartRequest& request, Done&, std::vector<UniqueFd>&) {
            if (!PlausibleClassName(request.clsid)) {
                return ERROR_INVALID_PARAMETER;
            }
            // Exclusive even within one connection: two threads of a process share theirs.
            const bool fresh = m_startClaims.emplace(request.clsid, client.Id()).second;
            // emplace leaves an existing claim untouched, so the first claimant keeps it and a
            // second claim fails, even from the same client.
            return fresh ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS;
        });
    router.On<ReleaseComServerStartRequest>(
        [this](Client& client, const ReleaseComServerStartRequest& request, Done&, std::vector<UniqueFd>&) {
            const auto claim = m_startClaims.find(request.clsid);
            // A claim already dropped by a registration, or since taken by another client, is left
            // alone, and the release still succeeds. A claimant can therefore release without
            // knowing how the start ended.
            if (claim != m_startClaims.end() && claim->second == client.Id()) {
                m_startClaims.erase(claim);
            }
            return ERROR_SUCCESS;
        });
}

void ComClassService::ClientGone(ClientId client) {
    // Unlike a registration, which ends the claim on its class, a departing client's claims are
    // matched by client, so a start it never finished can be claimed again.
    m_registrations.remove_if([client](const Registration& entry) { return entry.client == client; });
    std::erase_if(m_startClaims, [client](const auto& claim) { return claim.second == client; });
}

} // namespace platform::server
