// A data source's answers to a page's transfer, as the button adapter's TWAIN wrapper reads them:
// a fake data source (a built-in module of the target) agrees to the open's capabilities, then
// answers every transfer triplet from the input in the order the wrapper asks: the image
// information, the memory transfer's setup, each memory block (its record, BytesWritten
// included, and how many bytes it really writes, never past the block it was given), the page
// information, the status after a failure and the pending transfers at a page's end.
//
// The input is: one byte that says how the page is signalled (ready or a close request),
// one for the caller's buffer size, then the answers, each a return code byte and its record's
// bytes. Once the input is used up every triplet fails, so a job always ends.
//
// The wrapper must never hand out more bytes than the caller's buffer holds, more lines than the
// image has, nor accept an image of no width.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "buttonhal/TWAINwrap.h"
#include "fuzz/FuzzInput.h"
#include "interfaces/Twain.h"
#include "interfaces/TwainCustom.h"
#include "platform/kernel32/clock.h"
#include "platform/kernel32/global_memory.h"
#include "platform/kernel32/loader/builtin_modules.h"

namespace {

constexpr char16_t kDataSourceName[] = u"FuzzAnswers.ds";
constexpr int kMaxPages = 4;
// One more than the wrapper's limit of empty reads in a row, so that a page that never ends is seen.
constexpr int kMaxEmptyReadsInARow = 1001;
// A read that brings data takes input, so a page ends; reads that alternate data with empty reads
// can take long on a long page, and the page is left there without a finding.
constexpr int kMaxReadsPerPage = 20000;

constexpr TW_UINT16 kReturnCodes[] = {TWRC_SUCCESS,    TWRC_SUCCESS,     TWRC_SUCCESS, TWRC_XFERDONE,
                                      TWRC_FAILURE,    TWRC_CHECKSTATUS, TWRC_CANCEL,  TWRC_DSEVENT,
                                      TWRC_NOTDSEVENT, TWRC_ENDOFLIST,   TWRC_BUSY,    0x7FFF};

struct Script {
    fuzz::FuzzInput* input = nullptr;
    DSMENTRYPROC dsmEntry = nullptr;
    TW_IDENTITY appIdentity{};
    TW_IDENTITY dsIdentity{};
    std::uint8_t signal = 0;
    bool refusedEnable = false;
    // What the open's capabilities were set to, by capability, answered back as they were set.
    std::vector<std::pair<TW_UINT16, TW_ONEVALUE>> values;
};

Script g_script;

TW_UINT16 NextReturnCode() {
    if (g_script.input->Empty()) {
        return TWRC_FAILURE;
    }
    return kReturnCodes[g_script.input->Byte() % std::size(kReturnCodes)];
}

// The record's bytes from the input (zero where it runs out), copied to where the wrapper's
// record lies.
void FillRecord(void* record, std::size_t size) {
    std::vector<std::uint8_t> bytes(size, 0);
    for (std::size_t i = 0; i < size && !g_script.input->Empty(); ++i) {
        bytes[i] = g_script.input->Byte();
    }
    std::memcpy(record, bytes.data(), size);
}

template <class Record> Record ReadRecord(const void* data) {
    Record record;
    std::memcpy(&record, data, sizeof record);
    return record;
}

TW_UINT16 Capability(TW_UINT16 msg, TW_MEMREF data) {
    auto capability = ReadRecord<TW_CAPABILITY>(data);
    auto known = std::find_if(g_script.values.begin(), g_script.values.end(),
                              [&](const auto& entry) { return entry.first == capability.Cap; });
    if (msg == MSG_SET) {
        const auto* block = static_cast<const std::uint8_t*>(GlobalLock(capability.hContainer));
        if (block == nullptr || capability.ConType != TWON_ONEVALUE) {
            if (block != nullptr) {
                GlobalUnlock(capability.hContainer);
            }
            return TWRC_FAILURE;
        }
        const auto value = ReadRecord<TW_ONEVALUE>(block);
        GlobalUnlock(capability.hContainer);
        if (known != g_script.values.end()) {
            known->second = value;
        } else {
            g_script.values.emplace_back(capability.Cap, value);
        }
        return TWRC_SUCCESS;
    }
    if ((msg != MSG_GET && msg != MSG_GETCURRENT) || known == g_script.values.end()) {
        return TWRC_FAILURE;
    }
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof(TW_ONEVALUE));
    if (block == nullptr) {
        return TWRC_FAILURE;
    }
    std::memcpy(GlobalLock(block), &known->second, sizeof(TW_ONEVALUE));
    GlobalUnlock(block);
    capability.ConType = TWON_ONEVALUE;
    capability.hContainer = block;
    std::memcpy(data, &capability, sizeof capability);
    return TWRC_SUCCESS;
}

TW_UINT16 EnableDataSource() {
    const TW_UINT16 code = NextReturnCode();
    if (code != TWRC_SUCCESS) {
        // A refused enable that reports no condition leaves the wrapper waiting for a page until
        // its idle limit, thousands of idle turns (its own test covers that): it names one.
        g_script.refusedEnable = code == TWRC_FAILURE || code == TWRC_CHECKSTATUS;
        return code;
    }
    // Most pages are signalled at once, some answered by a close request. A page that never comes
    // only runs the wait out (its own test covers it) at the cost of thousands of idle turns.
    if (g_script.dsmEntry != nullptr) {
        g_script.dsmEntry(&g_script.dsIdentity, &g_script.appIdentity, DG_CONTROL, DAT_NULL,
                          g_script.signal % 16 == 15 ? MSG_CLOSEDSREQ : MSG_XFERREADY, nullptr);
    }
    return code;
}

TW_UINT16 MemoryBlock(TW_MEMREF data) {
    const auto asked = ReadRecord<TW_IMAGEMEMXFER>(data);
    const TW_MEMORY memory = asked.Memory;
    const TW_UINT16 code = NextReturnCode();
    TW_IMAGEMEMXFER answer{};
    FillRecord(&answer, offsetof(TW_IMAGEMEMXFER, Memory));
    answer.Memory = memory;
    // The bytes really written: what the record claims, within the block.
    if ((memory.Flags & TWMF_POINTER) != 0 && memory.TheMem != nullptr) {
        const TW_UINT32 claimed = answer.BytesWritten;
        std::memset(memory.TheMem, 0x5A, std::min(claimed, memory.Length));
    }
    std::memcpy(data, &answer, sizeof answer);
    return code;
}

TW_UINT16 Entry(pTW_IDENTITY origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
    if (dat == DAT_IDENTITY) {
        if (msg == MSG_GETDSIDENTITY && data != nullptr) {
            TW_IDENTITY identity{};
            identity.Id = 1;
            identity.SupportedGroups = DG_CONTROL | DG_IMAGE | DF_DS2;
            std::memcpy(data, &identity, sizeof identity);
        } else if (msg == MSG_OPENDS && data != nullptr && origin != nullptr) {
            g_script.appIdentity = *origin;
            g_script.dsIdentity = ReadRecord<TW_IDENTITY>(data);
        }
        return TWRC_SUCCESS;
    }
    if (dat == DAT_ENTRYPOINT) {
        g_script.dsmEntry = ReadRecord<TW_ENTRYPOINT>(data).DSM_Entry;
        return TWRC_SUCCESS;
    }
    if (data == nullptr && dat != DAT_USERINTERFACE) {
        return TWRC_FAILURE;
    }
    switch (dat) {
    case DAT_CAPABILITY:
        return Capability(msg, data);
    case DAT_USERINTERFACE:
        if (msg == MSG_ENABLEDS) {
            return EnableDataSource();
        }
        return msg == MSG_DISABLEDS ? TWRC_SUCCESS : NextReturnCode();
    case DAT_EVENT:
        return TWRC_NOTDSEVENT;
    case DAT_STATUS: {
        TW_STATUS status{};
        status.ConditionCode = TWCC_OPERATIONERROR;
        if (!g_script.input->Empty()) {
            FillRecord(&status.ConditionCode, sizeof status.ConditionCode);
        }
        if (g_script.refusedEnable && status.ConditionCode == TWCC_SUCCESS) {
            status.ConditionCode = TWCC_OPERATIONERROR;
        }
        g_script.refusedEnable = false;
        std::memcpy(data, &status, sizeof status);
        return TWRC_SUCCESS;
    }
    case DAT_IMAGEINFO: {
        const TW_UINT16 code = NextReturnCode();
        FillRecord(data, sizeof(TW_IMAGEINFO));
        return code;
    }
    case DAT_SETUPMEMXFER: {
        const TW_UINT16 code = NextReturnCode();
        FillRecord(data, sizeof(TW_SETUPMEMXFER));
        return code;
    }
    case DAT_IMAGEMEMXFER:
        return MemoryBlock(data);
    case DAT_EXTIMAGEINFO:
    case DAT_PAGEINFO: {
        // The wrapper asks for two entries; the data source answers into those.
        const TW_UINT16 code = NextReturnCode();
        FillRecord(data, offsetof(TW_EXTIMAGEINFO, Info) + 2 * sizeof(TW_INFO));
        return code;
    }
    case DAT_PENDINGXFERS: {
        const TW_UINT16 code = NextReturnCode();
        TW_PENDINGXFERS pending{};
        FillRecord(&pending.Count, sizeof pending.Count);
        std::memcpy(data, &pending, sizeof pending);
        return code;
    }
    default:
        (void)dg;
        return TWRC_FAILURE;
    }
}

const platform::BuiltinModuleRegistrar kFakeDataSource(kDataSourceName,
                                                       {{"DS_Entry", platform::ToFarProc(&Entry)}});

[[noreturn]] void Finding() {
    __builtin_trap();
}

void RunPage(CTWAINwrap& wrap, _PLSCANINFO& info, std::vector<std::uint8_t>& buffer) {
    const auto size = static_cast<std::uint32_t>(buffer.size());
    int emptyInARow = 0;
    for (int read = 0; read < kMaxReadsPerPage; ++read) {
        std::uint32_t status = 0;
        bool endOfPage = false;
        const std::uint32_t bytes = wrap.Read(&info, buffer.data(), size, &status, &endOfPage);
        if (bytes > size) {
            Finding();
        }
        if (info.Lines > 0 && info.LinesScanned > info.Lines) {
            Finding(); // lines beyond the image were handed out
        }
        if (status != PLHARDWARE_STATUS_OK || endOfPage) {
            return;
        }
        emptyInARow = bytes == 0 ? emptyInARow + 1 : 0;
        if (emptyInARow >= kMaxEmptyReadsInARow) {
            Finding(); // a page that neither ends nor fails nor brings data
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The wrapper's idle turn while it waits for the page passes at once.
    static const bool fastClock = platform::SetClockSpeed(100000);
    (void)fastClock;

    fuzz::FuzzInput input(data, size);
    g_script = Script{};
    g_script.input = &input;
    g_script.signal = input.Byte();
    std::vector<std::uint8_t> buffer((static_cast<std::size_t>(input.Byte()) + 1) * 64);

    _PLSCANINFO info{};
    info.Duplex = 1;
    {
        CTWAINwrap wrap;
        if (wrap.Open(&info, kDataSourceName) == PLHARDWARE_STATUS_OK) {
            for (int page = 0; page < kMaxPages; ++page) {
                if (wrap.Start(&info) != PLHARDWARE_STATUS_OK) {
                    break;
                }
                if (info.WidthPixels <= 0 || info.WidthBytes <= 0) {
                    Finding(); // an image without width was accepted
                }
                RunPage(wrap, info, buffer);
                if (wrap.Finish(&info) != PLHARDWARE_STATUS_OK || info.Value == 1) {
                    break;
                }
            }
        }
        wrap.Close(&info);
    }
    g_script = Script{};
    return 0;
}
