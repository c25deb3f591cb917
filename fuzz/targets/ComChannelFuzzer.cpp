// COM channel frames as a local server and its clients read them. Each length-prefixed chunk of
// the input is one frame, on one of two connections: served by the server's own request handling
// (ChannelRequests, against an object table of this process holding a class object, which is
// also registered as a class), and read as an answer the way a proxy reads one (its header, the
// HRESULT and the values of COM a method returns). The two connections share the object table,
// so references of one and of the other, and of objects never exported, meet; a connection the
// server hangs up on goes with its references, and the next frame in its place comes from a new
// one.
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "platform/ole32/class_factory.h"
#include "platform/ole32/com_object.h"
#include "platform/ole32/registered_classes.h"
#include "platform/ole32/remote/channel_frame.h"
#include "platform/ole32/remote/channel_requests.h"
#include "platform/ole32/remote/exported_objects.h"
#include "platform/ole32/remote/marshal_buffer.h"
#include "platform/oleaut32/automation_marshal.h"
#include "platform/oleaut32/bstr.h"
#include "platform/oleaut32/safearray.h"
#include "platform/oleaut32/variant.h"

namespace {

using namespace platform;

constexpr std::size_t kMaxFrames = 64;
constexpr int kMaxValuesPerAnswer = 16;
// The class the class object is registered as: {F0220000-0000-4000-8000-00000000C0C0}.
constexpr CLSID kFuzzClass = {0xF0220000, 0x0000, 0x4000, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0xC0}};

// What the exported class object makes: an object with IUnknown alone.
class CPlainObject : public IUnknown, public ComObjectRoot {
protected:
    void* FindInterface(REFIID) override { return nullptr; }
};

// The values a proxy reads back, one shape after another, until the answer runs out.
void ReadAnswer(const std::vector<std::uint8_t>& frame) {
    ChannelAnswerHeader header;
    if (!DecodeAnswerHeader(frame, &header)) {
        return;
    }
    MarshalReader body(frame.data() + kChannelAnswerHeaderBytes, frame.size() - kChannelAnswerHeaderBytes);
    std::uint32_t result = 0;
    if (!body.GetU32(result)) {
        return;
    }
    for (int i = 0; i < kMaxValuesPerAnswer && body.Left() > 0; ++i) {
        bool read = false;
        switch (i % 3) {
        case 0: {
            BSTR text = nullptr;
            read = platform::GetBstr(body, &text);
            SysFreeString(text);
            break;
        }
        case 1: {
            VARIANT value;
            VariantInit(&value);
            read = platform::GetVariant(body, &value);
            VariantClear(&value);
            break;
        }
        default: {
            SAFEARRAY* array = nullptr;
            read = platform::GetSafeArray(body, &array);
            SafeArrayDestroy(array);
            break;
        }
        }
        if (!read) {
            return;
        }
    }
}

// The class object, registered as kFuzzClass for as long as one input runs.
class RegisteredFactory {
public:
    RegisteredFactory() {
        if (SUCCEEDED(ClassFactory::Create(&ComObject<CPlainObject>::Create, &m_locks, IID_IClassFactory,
                                           reinterpret_cast<void**>(&m_factory)))) {
            m_cookie = RegisteredClasses::Instance().Add(kFuzzClass, m_factory);
        }
    }
    ~RegisteredFactory() {
        IUnknown* registered = nullptr;
        std::uint32_t serverCookie = 0;
        if (m_cookie != 0 && RegisteredClasses::Instance().Remove(m_cookie, &registered, &serverCookie)) {
            registered->Release();
        }
        if (m_factory != nullptr) {
            m_factory->Release();
        }
    }
    RegisteredFactory(const RegisteredFactory&) = delete;
    RegisteredFactory& operator=(const RegisteredFactory&) = delete;

    IClassFactory* Get() const { return m_factory; }

private:
    ServerLocks m_locks;
    IClassFactory* m_factory = nullptr;
    DWORD m_cookie = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const RegisteredFactory factory;
    if (factory.Get() == nullptr) {
        return 0;
    }
    ExportedObjects exports;
    ChannelRequests requests(exports);
    // Object 1, held by both connections; the table keeps its own references.
    ChannelPeer peers[2] = {{1, ::getpid(), ::getuid()}, {2, ::getpid(), ::getuid()}};
    ChannelId nextChannel = 3;
    for (const ChannelPeer& peer : peers) {
        exports.Export(factory.Get(), IID_IClassFactory, peer.id);
    }

    for (std::size_t frames = 0; frames < kMaxFrames && !input.Empty(); ++frames) {
        ChannelPeer& peer = peers[input.Byte() & 1];
        const auto chunk = input.Chunk();
        const std::vector<std::uint8_t> frame(chunk.begin(), chunk.end());
        if (requests.Serve(peer, frame).action == ChannelReply::Action::HangUp) {
            exports.ReleaseChannel(peer.id);
            peer.id = nextChannel++;
        }
        ReadAnswer(frame);
    }
    for (const ChannelPeer& peer : peers) {
        exports.ReleaseChannel(peer.id);
    }
    return 0;
}
