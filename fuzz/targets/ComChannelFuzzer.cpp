// COM channel frames as a local server and its clients read them. Each length-prefixed chunk of
// the input is one frame: read as a request the way the server's endpoint serves it (its header,
// then by kind the release, the interface wanted, or a call through the interface's stub on an
// exported class object of this process), and read as an answer the way a proxy reads one (its
// header, the HRESULT and the values of COM a method returns). Two connections share the object
// table, so references of one and of the other, and of objects never exported, meet.
#include <cstdint>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "platform/ole32/class_factory.h"
#include "platform/ole32/com_object.h"
#include "platform/ole32/remote/channel_frame.h"
#include "platform/ole32/remote/exported_objects.h"
#include "platform/ole32/remote/marshal_buffer.h"
#include "platform/ole32/remote/proxy_stub_registry.h"
#include "platform/oleaut32/bstr.h"
#include "platform/oleaut32/safearray.h"
#include "platform/oleaut32/variant.h"

namespace {

using namespace platform;

constexpr std::size_t kMaxFrames = 64;
constexpr int kMaxValuesPerAnswer = 16;

// What the exported class object makes: an object with IUnknown alone.
class CPlainObject : public IUnknown, public ComObjectRoot {
protected:
    void* FindInterface(REFIID) override { return nullptr; }
};

void ServeRequest(ExportedObjects& exports, ChannelId channel, const std::vector<std::uint8_t>& frame) {
    ChannelRequestHeader header;
    if (!DecodeRequestHeader(frame, &header)) {
        return;
    }
    MarshalReader body(frame.data() + kChannelRequestHeaderBytes, frame.size() - kChannelRequestHeaderBytes);
    HRESULT result = S_OK;
    switch (header.kind) {
    case ChannelKind::Call: {
        void* pointer = exports.Interface(header.object, header.iid, channel, &result);
        RemoteInterfaceEntry entry;
        if (pointer != nullptr && FindRemoteInterface(header.iid, &entry)) {
            MarshalWriter out;
            entry.callStub(pointer, header.slot, body, out);
        }
        return;
    }
    case ChannelKind::QueryInterface:
        exports.Interface(header.object, header.iid, channel, &result);
        return;
    case ChannelKind::Release: {
        ReleaseBody release;
        body(release);
        if (body.Complete()) {
            exports.Release(header.object, channel, release.count);
        }
        return;
    }
    case ChannelKind::GetClassObject: {
        InterfaceBody wanted;
        body(wanted);
        return;
    }
    }
}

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
            read = body.GetBstr(&text);
            SysFreeString(text);
            break;
        }
        case 1: {
            VARIANT value;
            VariantInit(&value);
            read = body.GetVariant(&value);
            VariantClear(&value);
            break;
        }
        default: {
            SAFEARRAY* array = nullptr;
            read = body.GetSafeArray(&array);
            SafeArrayDestroy(array);
            break;
        }
        }
        if (!read) {
            return;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    ServerLocks locks;
    ExportedObjects exports;
    IClassFactory* factory = nullptr;
    if (FAILED(ClassFactory::Create(&ComObject<CPlainObject>::Create, &locks, IID_IClassFactory,
                                    reinterpret_cast<void**>(&factory)))) {
        return 0;
    }
    // Object 1, held by both connections; the table keeps its own references.
    exports.Export(factory, IID_IClassFactory, 1);
    exports.Export(factory, IID_IClassFactory, 2);
    factory->Release();

    for (std::size_t frames = 0; frames < kMaxFrames && !input.Empty(); ++frames) {
        const ChannelId channel = (input.Byte() & 1) + 1;
        const auto chunk = input.Chunk();
        const std::vector<std::uint8_t> frame(chunk.begin(), chunk.end());
        ServeRequest(exports, channel, frame);
        ReadAnswer(frame);
    }
    exports.ReleaseChannel(1);
    exports.ReleaseChannel(2);
    return 0;
}
