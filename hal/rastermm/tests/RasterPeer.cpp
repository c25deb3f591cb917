// rastermm_peer: the other process of the raster memory manager's tests.
//     [--user <uid>] fill <name>   attaches to the raster buffer, fills every block (bytes,
//                                  filled-byte count, descriptor), sets the blocks' boundary and
//                                  prints what moving past the last block answered
//     [--user <uid>] open <name>   prints the error of opening the buffer's section (0 when it opens)
//     [--user <uid>] hal-fill      asks the test process's IKRNHAL for raster blocks, prints the
//                                  buffer's name, then fills it as "fill" does
//     [--user <uid>] meta          makes a "Meta" buffer and prints its name
// Exit codes: 0, or 10 and above for a failure.
#include <cstdio>
#include <cstring>
#include <string>

#include "hal/rastermm/tests/RasterPeerData.h"
#include "interfaces/KRNHALRemote.h"
#include "interfaces/RasterMemoryManager.h"
#include "interfaces/ScanLLD.h"
#include "platform/kernel32/file/file_mappings.h"
#include "platform/kernel32/loader/modules.h"
#include "platform/ole32/activation.h"
#include "platform/ole32/apartment.h"
#include "platform/ole32/class_factory.h"
#include "platform/text/unicode.h"
#include "platform/win32.h"
#include "testing/programs/BecomeUser.h"

namespace {

std::u16string Wide(const char* text) {
    return platform::Utf8ToUtf16(text);
}

// An object of the installed module, from its class object: a peer of another account cannot read
// the prefix's registry, so the module is loaded by its path rather than activated by class.
HRESULT Make(const CLSID& clsid, const IID& iid, void** object) {
    HMODULE module = LoadLibraryW(rastermm_tests::kModulePath);
    auto* getClassObject = module != nullptr ? reinterpret_cast<HRESULT (*)(REFCLSID, REFIID, LPVOID*)>(
                                                   GetProcAddress(module, "DllGetClassObject"))
                                             : nullptr;
    IClassFactory* factory = nullptr;
    if (getClassObject == nullptr ||
        FAILED(getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)))) {
        return E_FAIL;
    }
    const HRESULT hr = factory->CreateInstance(nullptr, iid, object);
    factory->Release();
    return hr;
}

int Fill(const std::u16string& name) {
    IVBuffer* buffer = nullptr;
    IRasterBlocks* blocks = nullptr;
    IRasterBlock* descriptor = nullptr;
    BSTR text = SysAllocString(name.c_str());
    const HRESULT made = Make(CLSID_VBuffer, IID_IVBuffer, reinterpret_cast<void**>(&buffer));
    if (FAILED(made) ||
        FAILED(Make(CLSID_RasterBlocks, IID_IRasterBlocks, reinterpret_cast<void**>(&blocks)))) {
        std::printf("create=0x%08X\n", static_cast<unsigned>(made));
        return 10;
    }
    if (FAILED(buffer->put_Name(text)) || FAILED(blocks->putref_SharedBuffer(buffer)) ||
        FAILED(blocks->QueryInterface(IID_IRasterBlock, reinterpret_cast<void**>(&descriptor))) ||
        blocks->MoveFirst() != S_OK) {
        return 11;
    }
    SysFreeString(text);
    ULONGLONG count = 0;
    ULONGLONG size = 0;
    blocks->get_BlockCount(&count);
    blocks->get_BlockSize(&size);
    HRESULT moved = S_OK;
    for (ULONGLONG index = 0; moved == S_OK; ++index) {
        const ULONGLONG used = rastermm_tests::BytesFor(index, size);
        BYTE* region = nullptr;
        if (blocks->MapBlock(0, used, &region) != S_OK) {
            return 12;
        }
        for (ULONGLONG i = 0; i < used; ++i) {
            region[i] = rastermm_tests::ByteAt(index, i);
        }
        blocks->UnmapBlock(region);
        blocks->put_BytesUsed(used);
        descriptor->put_Page(static_cast<LONG>(index) + 1);
        descriptor->put_Side(static_cast<LONG>(index % 3));
        descriptor->put_BytesPerLine(static_cast<LONG>(used));
        descriptor->put_SessionBoundary(static_cast<LONG>(index) + 1);
        descriptor->put_ErrorCode(index + 1 == count ? 68 : 0);
        moved = blocks->MoveNext();
    }
    blocks->put_SessionBoundary(kBoundaryJobEnd);
    std::printf("next=%d\n", static_cast<int>(moved));
    descriptor->Release();
    blocks->Release();
    buffer->Release();
    return 0;
}

int Open(const std::u16string& name) {
    HANDLE mapping = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
    std::printf("error=%u\n", mapping != nullptr ? 0u : static_cast<unsigned>(GetLastError()));
    if (mapping != nullptr) {
        CloseHandle(mapping);
    }
    return 0;
}

int HalFill() {
    IKRNHAL* hal = nullptr;
    if (!krn_interfaces::RegisterKRNHALRemoting() ||
        FAILED(CoCreateInstance(rastermm_tests::CLSID_TestRasterHal, nullptr, CLSCTX_LOCAL_SERVER,
                                IID_IKRNHAL, reinterpret_cast<void**>(&hal)))) {
        return 13;
    }
    BSTR request =
        SysAllocString(u"<Allocate><MemSize>12288</MemSize><BlockSize>4096</BlockSize></Allocate>");
    BSTR reply = nullptr;
    VARIANT in;
    VARIANT out;
    VariantInit(&in);
    VariantInit(&out);
    const HRESULT hr = hal->Control(KRNHAL_CC_ALLOCATE_RBLOCKS, request, &reply, &in, &out);
    SysFreeString(request);
    if (hr != S_OK || reply == nullptr) {
        return 14;
    }
    // "<Buffer><Name>%s</Name></Buffer>"
    std::u16string answer(reply, SysStringLen(reply));
    SysFreeString(reply);
    const std::u16string open = u"<Buffer><Name>";
    const std::size_t end = answer.find(u"</Name>");
    if (answer.rfind(open, 0) != 0 || end == std::u16string::npos) {
        return 15;
    }
    const std::u16string name = answer.substr(open.size(), end - open.size());
    std::printf("name=%s\n", platform::Utf16ToUtf8(name).c_str());
    const int filled = Fill(name);
    hal->Release();
    return filled;
}

int Meta() {
    IVBuffer* buffer = nullptr;
    BSTR base = SysAllocString(u"Meta");
    if (FAILED(Make(CLSID_VBuffer, IID_IVBuffer, reinterpret_cast<void**>(&buffer))) ||
        buffer->Create(0x100000, base) != S_OK) {
        return 16;
    }
    SysFreeString(base);
    BSTR name = nullptr;
    buffer->get_Name(&name);
    std::printf("name=%s\n", platform::Utf16ToUtf8(std::u16string_view(name, SysStringLen(name))).c_str());
    SysFreeString(name);
    buffer->Release();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--user") == 0) {
        if (!test_programs::BecomeUser(argv[2])) {
            return 20;
        }
        first = 3;
    }
    if (first >= argc || FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
        return 21;
    }
    const std::string command = argv[first];
    int result = 22;
    if (command == "fill" && first + 1 < argc) {
        result = Fill(Wide(argv[first + 1]));
    } else if (command == "open" && first + 1 < argc) {
        result = Open(Wide(argv[first + 1]));
    } else if (command == "hal-fill") {
        result = HalFill();
    } else if (command == "meta") {
        result = Meta();
    }
    std::fflush(stdout);
    CoUninitialize();
    return result;
}
