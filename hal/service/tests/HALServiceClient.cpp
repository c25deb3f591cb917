// halsvc_client <class digit> [hold | scan <sheets> | read-job]: a client process of the installed
// HAL service. Every mode creates the service's class and opens the scanner; any failure prints
// "failed <step> <detail>".
//   hold (the default): locks, prints "locked" and holds the lock until it is killed (or a minute
//       of platform time has passed).
//   scan <sheets>: configures a duplex job (grey, 100 dpi, letter), locks, and reads it sheet by
//       sheet (session level 3) into raster blocks of its own, checking every block's descriptor,
//       every byte of both sides against the simulator's pattern and each call's metadata; then
//       one more Read, on the empty feeder. Prints "scanned <sides> <code> <boundary>" with the
//       last Read's error code and boundary, then waits for a line on its input: "unlock" unlocks
//       and closes, printing "unlocked".
//   hold-forked: registers as a client that turns the service's button polling off, locks, forks
//       a child that keeps the process's connection to the service open (for two minutes at
//       most), prints "locked <child's pid>" and holds the lock as hold does.
//   read-job: configures and locks as scan does, prints "reading" and reads the whole job at
//       session level 6, printing "transferring" once kJobReadsBeforeSign calls have brought
//       blocks; it is meant to be killed in the middle of a Read.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "hal/service/tests/ClientRasterBlocks.h"
#include "interfaces/KRNHAL.h"
#include "interfaces/KRNHALRemote.h"
#include "interfaces/KRNIdentifiers.h"
#include "interfaces/ScanLLD.h"
#include "platform/ole32/activation.h"
#include "platform/ole32/apartment.h"
#include "platform/text/unicode.h"
#include "platform/win32.h"
#include "testing/support/ScanSettingsChoice.h"

namespace {

constexpr ULONGLONG kBlockSize = 262144;
constexpr ULONGLONG kBlockCount = 64;
constexpr ULONGLONG kMetaSize = 0x100000;
// Reads of one job at most: a sheet a call, and a few more for blocks that run out.
constexpr unsigned kMaxReadsPerSheet = 4;
// Reads of read-job at most.
constexpr unsigned kMaxJobReads = 100000;
// Calls of read-job that bring blocks before it tells it is well into the job's transfers.
constexpr unsigned kJobReadsBeforeSign = 2;

int Fail(const std::string& step, const std::string& detail) {
    std::printf("failed %s %s\n", step.c_str(), detail.c_str());
    std::fflush(stdout);
    return 1;
}

std::string Hex(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}

void Say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

struct Answer {
    HRESULT hr = E_FAIL;
    std::u16string text;
};

Answer Control(IKRNHAL* pHAL, LONG lCC, const std::u16string& in = u"") {
    VARIANT vIn{};
    VARIANT vOut{};
    BSTR strIn = SysAllocStringLen(in.data(), static_cast<UINT>(in.size()));
    BSTR strOut = nullptr;
    Answer answer;
    answer.hr = pHAL->Control(lCC, strIn, &strOut, &vIn, &vOut);
    answer.text.assign(strOut == nullptr ? u"" : strOut, SysStringLen(strOut));
    SysFreeString(strIn);
    SysFreeString(strOut);
    return answer;
}

// The job's settings and the lock, then the client's buffers; false after printing the failure.
bool PrepareJob(IKRNHAL* pHAL, testing_raster::ClientRasterBuffers& buffers) {
    const std::u16string settings = testing_support::ChooseScanSettings(
        Control(pHAL, KRNHAL_CC_GET_SUPPORTED).text, testing_raster::DuplexGreyLetter());
    if (settings.empty()) {
        Fail("settings", "none");
        return false;
    }
    if (const HRESULT hr = Control(pHAL, KRNHAL_CC_SET_CURRENT, settings).hr; hr != S_OK) {
        Fail("settings", Hex(hr));
        return false;
    }
    LONG lStatus = 0;
    if (const HRESULT hr = pHAL->LockScanner(static_cast<LONG>(GetCurrentProcessId()), &lStatus, 5000);
        hr != S_OK) {
        Fail("lock", Hex(hr));
        return false;
    }
    std::string error;
    if (!buffers.Make(kBlockSize, kBlockCount, kMetaSize, &error)) {
        Fail("buffers", error);
        return false;
    }
    return true;
}

HRESULT Read(IKRNHAL* pHAL, testing_raster::ClientRasterBuffers& buffers, LONG lLevel) {
    buffers.Reset();
    BSTR raster = SysAllocString(buffers.RasterName().c_str());
    BSTR meta = SysAllocString(buffers.MetaName().c_str());
    const HRESULT hr = pHAL->Read(raster, meta, lLevel);
    SysFreeString(raster);
    SysFreeString(meta);
    return hr;
}

// The checks of one call's metadata: one Result a block, the background data with the first call.
bool MetaDataMatches(testing_raster::ClientRasterBuffers& buffers, std::size_t blocks, bool first,
                     std::string* why) {
    krn_interfaces::MetaDataContents meta;
    if (!buffers.MetaData(&meta)) {
        *why = "no metadata header";
        return false;
    }
    if (testing_raster::CountResults(meta.text) != blocks ||
        meta.sideCode != krn_interfaces::kMetaDataSideBoth || meta.extra.empty() != !first) {
        *why = std::to_string(testing_raster::CountResults(meta.text)) + " results for " +
               std::to_string(blocks) + " blocks, side code " + std::to_string(meta.sideCode) + ", " +
               std::to_string(meta.extra.size()) + " background bytes";
        return false;
    }
    return true;
}

int Scan(IKRNHAL* pHAL, unsigned sheets) {
    testing_raster::ClientRasterBuffers buffers;
    if (!PrepareJob(pHAL, buffers)) {
        return 1;
    }
    std::string error;
    testing_raster::SideAssembly sides;
    LONG lBoundary = 0;
    for (unsigned call = 0; lBoundary != kBoundaryJobEnd && call < sheets * kMaxReadsPerSheet; ++call) {
        if (const HRESULT hr = Read(pHAL, buffers, kBoundarySheetEnd); hr != S_OK) {
            return Fail("read", Hex(hr) + " in call " + std::to_string(call + 1));
        }
        const std::vector<testing_raster::DeliveredBlock> blocks = buffers.Filled();
        if (blocks.empty() || !sides.Add(blocks, &error) ||
            !MetaDataMatches(buffers, blocks.size(), call == 0, &error)) {
            return Fail("read",
                        "call " + std::to_string(call + 1) + ": " + (blocks.empty() ? "no blocks" : error));
        }
        lBoundary = blocks.back().boundary;
        if (buffers.BlocksBoundary() != lBoundary) {
            return Fail("read", "the blocks' boundary is not their last block's");
        }
    }
    std::string order;
    for (const std::string& side : sides.Order()) {
        order += side;
    }
    const HRESULT hrEmpty = Read(pHAL, buffers, kBoundarySheetEnd);
    if (hrEmpty != E_FAIL) {
        return Fail("empty", Hex(hrEmpty));
    }
    std::printf("scanned %s %d %d\n", order.c_str(), static_cast<int>(buffers.FirstBlockErrorCode()),
                static_cast<int>(buffers.BlocksBoundary()));
    std::fflush(stdout);
    std::string line;
    if (std::getline(std::cin, line) && line == "unlock") {
        LONG lStatus = 0;
        if (const HRESULT hr = pHAL->UnlockScanner(&lStatus); hr != S_OK) {
            return Fail("unlock", Hex(hr));
        }
        Control(pHAL, KRNHAL_CC_CLOSE);
        Say("unlocked");
    }
    return 0;
}

// A child that holds the connections it inherited until it is killed.
pid_t KeepConnectionsOpen() {
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(120);
        for (;;) {
            ::pause();
        }
    }
    return child;
}

int HoldForked(IKRNHAL* pHAL) {
    VARIANT vIn{};
    vIn.vt = VT_UI4;
    vIn.ulVal = GetCurrentProcessId();
    VARIANT vOut{};
    BSTR strOut = nullptr;
    const HRESULT hrRegister = pHAL->Control(KRNHAL_CC_DISABLE_BUTTON_THREAD, nullptr, &strOut, &vIn, &vOut);
    SysFreeString(strOut);
    if (hrRegister != S_OK) {
        return Fail("register", Hex(hrRegister));
    }
    LONG lStatus = 0;
    if (const HRESULT hr = pHAL->LockScanner(static_cast<LONG>(GetCurrentProcessId()), &lStatus, 5000);
        hr != S_OK) {
        return Fail("lock", Hex(hr));
    }
    const pid_t child = KeepConnectionsOpen();
    if (child < 0) {
        return Fail("fork", "");
    }
    std::printf("locked %d\n", static_cast<int>(child));
    std::fflush(stdout);
    Sleep(60000);
    return 0;
}

int ReadJob(IKRNHAL* pHAL) {
    testing_raster::ClientRasterBuffers buffers;
    if (!PrepareJob(pHAL, buffers)) {
        return 1;
    }
    Say("reading");
    // Blocks that run out end a call early: the next one goes on with the job.
    HRESULT hr = S_OK;
    for (unsigned call = 0; hr == S_OK && call < kMaxJobReads; ++call) {
        hr = Read(pHAL, buffers, kBoundaryJobEnd);
        if (hr == S_OK && call + 1 == kJobReadsBeforeSign) {
            Say("transferring");
        }
    }
    return Fail("read-job", "it was not killed, Read answered " + Hex(hr));
}

} // namespace

int main(int argc, char** argv) {
    const int digit = argc > 1 ? std::atoi(argv[1]) : 0;
    const std::string mode = argc > 2 ? argv[2] : "hold";
    if (digit < 0 || digit > 9 || FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) ||
        !krn_interfaces::RegisterKRNHALRemoting()) {
        return Fail("start", "");
    }
    IKRNHAL* pHAL = nullptr;
    HRESULT hr = CoCreateInstance(kKRNHALServiceClasses[static_cast<std::size_t>(digit)], nullptr,
                                  CLSCTX_LOCAL_SERVER, IID_IKRNHAL, reinterpret_cast<void**>(&pHAL));
    if (FAILED(hr)) {
        return Fail("create", Hex(hr));
    }
    hr = Control(pHAL, KRNHAL_CC_OPEN).hr;
    if (hr != S_OK) {
        return Fail("open", Hex(hr));
    }
    int result = 0;
    if (mode == "scan") {
        result = Scan(pHAL, argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 1);
    } else if (mode == "read-job") {
        result = ReadJob(pHAL);
    } else if (mode == "hold-forked") {
        result = HoldForked(pHAL);
    } else {
        LONG lStatus = 0;
        // The service's button thread may hold the device for a moment.
        hr = pHAL->LockScanner(static_cast<LONG>(GetCurrentProcessId()), &lStatus, 5000);
        if (hr != S_OK) {
            return Fail("lock", Hex(hr));
        }
        Say("locked");
        Sleep(60000);
    }
    pHAL->Release();
    CoUninitialize();
    return result;
}
