// One job through IHardwareInterface, bounded in pages and reads, each page written as a PNG file.
#include "tools/standins/buttonapp/AdapterSession.h"

#include <vector>

#include "platform/ole32/task_memory.h"
#include "platform/text/unicode.h"
#include "tools/imagefiles/ImageFiles.h"

namespace buttonapp {
namespace {

// Bounds of one job: pages and reads of a page.
constexpr int kMaxPages = 200;
// 1,048,576 reads, which ends the page even if the adapter never reports zero bytes.
constexpr int kMaxReadsPerPage = 1 << 20;
constexpr LONG kReadBufferSize = 64000;

// Takes the length from the BSTR itself, so embedded nulls are kept. The caller still has to free
// the string.
std::u16string Text(BSTR text) {
    return text == nullptr ? std::u16string() : std::u16string(text, SysStringLen(text));
}

std::string Hex(uint32_t value) {
    char text[16] = {};
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

} // namespace

// Holds its own reference until the destructor, so the caller may release its own. The report
// stream is only borrowed and must outlive the session.
AdapterSession::AdapterSession(IHardwareInterface* adapter, FILE* report)
    : m_adapter(adapter), m_report(report) {
    m_adapter->AddRef();
}

AdapterSession::~AdapterSession() {
    m_adapter->Release();
}

// Always returns -1, so that RunJob can report and leave in one statement.
int AdapterSession::Fail(const std::string& reason) {
    std::fprintf(m_report, "failed %s\n", reason.c_str());
    std::fflush(m_report);
    return -1;
}

// Folds two results into one: a failed call counts as PLHARDWARE_STATUS_FAIL whatever status it
// left, otherwise the adapter's status is returned.
uint32_t AdapterSession::Command(_PLSCANCOMMAND cmd, _PLSCANINFO* pInfo) {
    _PLSTATUS status = PLHARDWARE_STATUS_OK;
    if (FAILED(m_adapter->ScanCommand(cmd, pInfo, &status))) {
        return PLHARDWARE_STATUS_FAIL;
    }
    return static_cast<uint32_t>(status);
}

// The same property is read twice with different meanings: after the first command it is reported
// as the list of units, after the choice of number 0 as the chosen unit's name. The commands must
// therefore stay ahead of their reads.
std::u16string AdapterSession::SelectFirstUnit() {
    _PLSCANINFO info{};
    Command(PLSCAN_PUT_LIST_IN_FRIENDLY_NAME, &info);
    BSTR list = nullptr;
    m_adapter->get_FriendlyName(&list);
    std::fprintf(m_report, "units %s\n", platform::Utf16ToUtf8(Text(list)).c_str());
    SysFreeString(list);
    info.Value = 0;
    Command(PLSCAN_SET_FRIENDLY_NUMBER, &info);
    BSTR name = nullptr;
    m_adapter->get_FriendlyName(&name);
    const std::u16string unit = Text(name);
    SysFreeString(name);
    std::fprintf(m_report, "unit %s\n", platform::Utf16ToUtf8(unit).c_str());
    std::fflush(m_report);
    return unit;
}

// Returns the number of pages written, or -1 after a "failed" line. Once PLSCAN_INITIALIZE has
// succeeded, each way out goes through PLSCAN_UNINITIALIZE; a new early return has to do the same.
int AdapterSession::RunJob(const JobSettings& settings) {
    _PLSCANINFO* defaults = nullptr;
    if (FAILED(m_adapter->GetDefaults(&defaults)) || defaults == nullptr) {
        return Fail("no default record");
    }
    // The record is copied so that the adapter's allocation can be freed at once; this copy then
    // goes through all the calls of the job.
    _PLSCANINFO info = *defaults;
    CoTaskMemFree(defaults);

    const char eventName[] = "DUPLEX";
    const char simplexName[] = "SIMPLEX";
    // Value carries a pointer to a local array for this one command, and is cleared afterwards so
    // that later commands do not receive it.
    info.Value = reinterpret_cast<intptr_t>(settings.duplex ? eventName : simplexName);
    Command(PLSCAN_CUSTOMIZE_EVENT, &info);
    info.Value = 0;

    LONG installed = 0;
    if (FAILED(m_adapter->IsInstalled(&installed)) || installed != 1) {
        return Fail("no scanner installed");
    }
    if (const uint32_t status = Command(PLSCAN_INITIALIZE, &info); status != PLHARDWARE_STATUS_OK) {
        return Fail("initialize " + Hex(status));
    }
    info.DataType = settings.dataType;
    // Unless both sizes are positive, the window from the default record stands.
    if (settings.width > 0 && settings.height > 0) {
        info.Window = {0, 0, settings.width, settings.height};
    }
    LONG written = 0;
    if (FAILED(m_adapter->Scan(PLSCAN_CONFIG, &info, 0, nullptr, &written))) {
        Command(PLSCAN_UNINITIALIZE, &info);
        return Fail("config " + Hex(static_cast<uint32_t>(written)));
    }

    std::vector<BYTE> buffer(static_cast<size_t>(kReadBufferSize));
    // Counts finished pages only: a break skips the loop's increment. A successful job therefore
    // returns 1 to 200.
    int pages = 0;
    int outcome = 0;
    // The first page is started at once; after each the feeder says whether another follows
    // (Finish leaves Value 1 once it is empty).
    for (bool more = true; more && pages < kMaxPages; ++pages) {
        std::string bytes;
        // Starting a page already delivers its first bytes, and zero bytes end it. A page of
        // 150,000 bytes could come as 64,000 from the start, then 64,000 and 22,000 from two
        // reads, and a third read giving 0.
        HRESULT hr = m_adapter->Scan(PLSCAN_START, &info, kReadBufferSize, buffer.data(), &written);
        for (int read = 0; SUCCEEDED(hr) && written > 0 && read < kMaxReadsPerPage; ++read) {
            bytes.append(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(written));
            hr = m_adapter->Scan(PLSCAN_SCAN, &info, kReadBufferSize, buffer.data(), &written);
        }
        // Finish is called even after a failed read. Its result is kept apart, so that the read's
        // error is the one reported when both fail.
        const HRESULT finished = m_adapter->Scan(PLSCAN_FINISH, &info, 0, nullptr, &written);
        if (FAILED(hr) || FAILED(finished)) {
            outcome = Fail("page " + std::to_string(pages + 1) + " " +
                           Hex(static_cast<uint32_t>(FAILED(hr) ? hr : finished)));
            break;
        }
        // Comes after Finish and uses the record as that call left it. WritePage has already
        // reported its failure, so only the outcome is set here.
        if (!WritePage(settings, info, bytes, pages + 1)) {
            outcome = -1;
            break;
        }
        // Value is tested first: at 1 the feeder is not asked at all. Any status but
        // PLHARDWARE_STATUS_ADF_PAGE ends the job too, without an error.
        more = info.Value != 1 && Command(PLSCAN_GETADFSTATUS, &info) == PLHARDWARE_STATUS_ADF_PAGE;
    }
    Command(PLSCAN_UNINITIALIZE, &info);
    if (outcome != 0) {
        return outcome;
    }
    std::fprintf(m_report, "done %d\n", pages);
    std::fflush(m_report);
    return pages;
}

bool AdapterSession::WritePage(const JobSettings& settings, const _PLSCANINFO& info, const std::string& bytes,
                               int index) {
    imagefiles::RasterImage image;
    image.width = static_cast<unsigned>(info.WidthPixels);
    image.bytesPerLine = static_cast<size_t>(info.WidthBytes);
    // The height follows from the bytes received, in whole rows: 64,100 bytes at 320 a row make
    // 200 rows, and the last 100 bytes are not used. A row size of zero gives height 0 instead of
    // a division by zero.
    image.height = image.bytesPerLine == 0 ? 0 : static_cast<unsigned>(bytes.size() / image.bytesPerLine);
    // Any depth other than 1 or 24 is written as 8-bit gray.
    image.layout = info.PixelBits == 1    ? imagefiles::PixelLayout::Mono1
                   : info.PixelBits == 24 ? imagefiles::PixelLayout::Rgb24
                                          : imagefiles::PixelLayout::Gray8;
    // Only points into the page's bytes, which must stay unchanged until WritePng returns.
    image.data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::string path = settings.outputFolder + "/page" + std::to_string(index) + ".png";
    std::string error;
    if (!imagefiles::WritePng(path, image, &error)) {
        Fail("page " + std::to_string(index) + " not written: " + error);
        return false;
    }
    std::fprintf(m_report, "page %d sheet %d side %d %ux%u %s\n", index, info.PagesScanned, info.ActiveSide,
                 image.width, image.height, path.c_str());
    std::fflush(m_report);
    return true;
}

} // namespace buttonapp
