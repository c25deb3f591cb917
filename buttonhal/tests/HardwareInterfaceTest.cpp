// The hardware-interface object: the model's queries and pictures, the commands' statuses, and
// Config and the page's reads over a scripted scan wrapper.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "buttonhal/QL8872Model.h"
#include "buttonhal/tests/ScannerObjectFixture.h"
#include "platform/gdi32/image_handles.h"
#include "platform/ole32/task_memory.h"

namespace buttonhal_tests {
namespace {

// Exercises the scanner object through its interface methods. Model queries, defaults and pictures
// are answered by the object itself, while Config, the page reads and the opening command run
// against a scripted wrapper whose statuses and data blocks the test sets. Commands and scans keep
// their last status in the object, so the order of calls within a test matters. Strings, records
// and pictures handed out belong to the caller, and the helper here copies a returned string and
// frees it, taking null as empty text.
std::u16string Take(BSTR text) {
    std::u16string value = text == nullptr ? std::u16string() : std::u16string(text, SysStringLen(text));
    SysFreeString(text);
    return value;
}

TEST(HardwareInterface, ModelQueriesAnswerTheModelsTextsAndRefuseNullOutputs) {
    ScannerObject scanner;
    // The getters share one signature, so a table of member pointers puts them through the same
    // checks, the null output included.
    const struct {
        HRESULT (STDMETHODCALLTYPE CQL8872_Scanner::*get)(BSTR*);
        const char16_t* text;
    } texts[] = {
        {&CQL8872_Scanner::get_FriendlyName, u"Tavro Quillmar 8872"},
        {&CQL8872_Scanner::get_EventNames, u"SIMPLEX:DUPLEX:F1,F2,F3,F4,F5,F6,F7,F8,F9"},
        {&CQL8872_Scanner::get_SupportedResolutions, u"100,150,200,300,400,500,600"},
        {&CQL8872_Scanner::get_SupportedImageCaps,
         u"FILTER,DUPLEX,INVERT,MULTITWAIN,CUSTOMDSDATA,DOUBLEFD,MULTISCANNER,FLIPBACKSIDE,MOIRE"},
        {&CQL8872_Scanner::get_ShortName, u"QL 8872"},
    };
    for (const auto& entry : texts) {
        BSTR value = nullptr;
        EXPECT_EQ((scanner.*entry.get)(&value), S_OK);
        EXPECT_EQ(Take(value), entry.text);
        EXPECT_EQ((scanner.*entry.get)(nullptr), E_POINTER);
    }
    SHORT events = 0;
    LONG button = 0;
    GUID id{};
    GUID properties{};
    EXPECT_EQ(scanner.get_EventCount(&events), S_OK);
    // Nine counts the functions F1 to F9 in the event names, not the two buttons in front of them.
    EXPECT_EQ(events, 9);
    EXPECT_EQ(scanner.get_HasMFButton(&button), S_OK);
    EXPECT_EQ(button, 1);
    EXPECT_EQ(scanner.GetInterface(&id), S_OK);
    EXPECT_EQ(scanner.GetDevicePoperties(&properties), S_OK);
    EXPECT_TRUE(IsEqualGUID(id, CLSID_Scanner_QL8872));
    // The properties query answers with the same class id as the interface query.
    EXPECT_TRUE(IsEqualGUID(properties, CLSID_Scanner_QL8872));
    EXPECT_EQ(scanner.get_EventCount(nullptr), E_POINTER);
    EXPECT_EQ(scanner.GetInterface(nullptr), E_POINTER);
    LONG isis = 0;
    BSTR driver = nullptr;
    // These two answer E_NOTIMPL although their outputs are valid.
    EXPECT_EQ(scanner.get_HasISISSupport(&isis), E_NOTIMPL);
    EXPECT_EQ(scanner.get_ISISDriverName(&driver), E_NOTIMPL);
    LONG error = 0;
    BSTR message = nullptr;
    // Both outputs are required; leaving out either one is refused.
    EXPECT_EQ(scanner.GetLastError(&error, nullptr), E_POINTER);
    EXPECT_EQ(scanner.GetLastError(nullptr, &message), E_POINTER);
}

TEST(HardwareInterface, GetDefaultsHandsOutIndependentCopiesOfTheDefaultRecord) {
    ScannerObject scanner;
    _PLSCANINFO* first = nullptr;
    _PLSCANINFO* second = nullptr;
    ASSERT_EQ(scanner.GetDefaults(&first), S_OK);
    ASSERT_EQ(scanner.GetDefaults(&second), S_OK);
    ASSERT_NE(first, second);
    const _PLSCANINFO defaults = QL8872DefaultScanInfo();
    // The comparison covers the raw bytes of the whole record, so a field added to it is checked
    // as well.
    EXPECT_EQ(std::memcmp(first, &defaults, sizeof defaults), 0);
    // Writing to one copy must not show in the other or in the defaults behind them.
    first->Duplex = 1;
    EXPECT_EQ(second->Duplex, 0);
    // The records come from the COM task allocator, and the caller has to free them with it.
    CoTaskMemFree(first);
    CoTaskMemFree(second);
    EXPECT_EQ(scanner.GetDefaults(nullptr), E_POINTER);
}

TEST(HardwareInterface, CustomizeEventSwitchesDuplexOnlyForTheExactNames) {
    ScannerObject scanner;
    const struct {
        const char* name;
        int32_t before;
        int32_t after;
    } cases[] = {
        {"DUPLEX", 0, 1},  {"DUPLEX", 2, 2}, {"duplex", 0, 0}, {"SIMPLEX", 1, 0},
        {"SIMPLEX", 2, 0}, {"F1", 1, 1},     {nullptr, 1, 1}, // a null name changes nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name == nullptr ? "(null)" : c.name);
        _PLSCANINFO info = QL8872DefaultScanInfo();
        info.Duplex = c.before;
        // The event name travels as a pointer to narrow text inside the integer field, so the text
        // has to live until the command returns.
        info.Value = reinterpret_cast<intptr_t>(c.name);
        EXPECT_EQ(scanner.Command(PLSCAN_CUSTOMIZE_EVENT, &info), 0u);
        EXPECT_EQ(info.Duplex, c.after);
    }
}

TEST(HardwareInterface, QueriesAnswerInValueAndEveryCommandStoresItsStatus) {
    ScannerObject scanner;
    ScriptedWrap& wrap = scanner.UseScriptedWrap();
    _PLSCANINFO info = QL8872DefaultScanInfo();
    const struct {
        _PLSCANCOMMAND command;
        intptr_t value;
    } queries[] = {{PLSCAN_GETMINHEIGHT, 213},
                   {PLSCAN_GETMINWIDTH, 190},
                   {PLSCAN_GETBORDERFILLSUPPORT, 0},
                   {PLSCAN_ISBORDERFILLENABLED, 0},
                   {PLSCAN_CONTROLBORDERFILL, 0}};
    for (const auto& query : queries) {
        // The odd starting value shows that an expected 0 was written by the command and not left
        // over.
        info.Value = 77;
        EXPECT_EQ(scanner.Command(query.command, &info), 0u);
        EXPECT_EQ(info.Value, query.value);
    }
    // A failed open is the last status until the next command, one without an action included.
    wrap.openStatus = PLHARDWARE_STATUS_DRIVERNOLOAD;
    EXPECT_EQ(scanner.Command(PLSCAN_INITIALIZE, &info), PLHARDWARE_STATUS_DRIVERNOLOAD);
    EXPECT_EQ(scanner.LastError(), PLHARDWARE_STATUS_DRIVERNOLOAD);
    // This command does nothing here, yet it replaces the failed open's status with 0.
    EXPECT_EQ(scanner.Command(PLSCAN_LOAD_ADF, &info), 0u);
    EXPECT_EQ(scanner.LastError(), 0u);
    _PLSTATUS status{};
    // The status output is mandatory even for a query that answers in the record.
    EXPECT_EQ(scanner.ScanCommand(PLSCAN_GETMINWIDTH, &info, nullptr), E_POINTER);
    // The record-bound commands need a record; without one nothing happens.
    EXPECT_EQ(scanner.ScanCommand(PLSCAN_GETMINWIDTH, nullptr, &status), S_OK);
    EXPECT_EQ(status, PLHARDWARE_STATUS_OK);
}

TEST(HardwareInterface, CommandsBeforeTheFirstInitializeFailWithoutAWrapper) {
    // No wrapper is installed here, so commands that need one fail with a status instead of
    // reaching for it.
    ScannerObject scanner;
    _PLSCANINFO info = QL8872DefaultScanInfo();
    EXPECT_EQ(scanner.Command(PLSCAN_GETADFSTATUS, &info), PLHARDWARE_STATUS_FAIL);
    EXPECT_EQ(scanner.Command(PLSCAN_UNINITIALIZE, &info), PLHARDWARE_STATUS_FAIL);
    LONG written = 0;
    // Scan gives its result twice: a general failure as the HRESULT and the exact status in the
    // count of written bytes.
    EXPECT_EQ(scanner.Scan(PLSCAN_CONFIG, &info, 0, nullptr, &written), E_FAIL);
    EXPECT_EQ(static_cast<uint32_t>(written), PLHARDWARE_STATUS_FAIL);
}

TEST(HardwareInterface, ConfigDerivesTheGeometryFromWindowAndDataType) {
    ScannerObject scanner;
    scanner.UseScriptedWrap();
    const struct {
        int32_t dataType;
        _PLSCANWINDOW window;
        int32_t pixels, lines, bits, bytes;
    } cases[] = {
        {PLSCANMODE_BITONAL, {0, 0, 1700, 2200}, 1700, 2200, 1, 213},
        {PLSCANMODE_GREY, {100, 50, 1800, 1050}, 1700, 1000, 8, 1700},
        {PLSCANMODE_COLOR, {0, 0, 10, 4}, 10, 4, 24, 30},
        {PLSCANMODE_GREY16, {0, 0, 9, 2}, 9, 2, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dataType);
        _PLSCANINFO info = QL8872DefaultScanInfo();
        info.DataType = c.dataType;
        info.Window = c.window;
        // A leftover page count shows that Config resets it to 0 for the new job.
        info.PagesScanned = 5;
        LONG written = -1;
        EXPECT_EQ(scanner.Scan(PLSCAN_CONFIG, &info, 0, nullptr, &written), S_OK);
        EXPECT_EQ(written, 0);
        EXPECT_EQ(info.WidthPixels, c.pixels);
        EXPECT_EQ(info.Lines, c.lines);
        EXPECT_EQ(info.PixelBits, c.bits);
        EXPECT_EQ(info.WidthBytes, c.bytes);
        EXPECT_EQ(info.PagesScanned, 0);
    }
}

TEST(HardwareInterface, ConfigFailsOnlyForFailuresOtherThanLampWarmUp) {
    ScannerObject scanner;
    ScriptedWrap& wrap = scanner.UseScriptedWrap();
    _PLSCANINFO info = QL8872DefaultScanInfo();
    LONG written = 0;
    wrap.configStatus = PLHARDWARE_STATUS_LAMPWARMUP;
    // A warming lamp is a passing condition: the call succeeds, and the caller can still read the
    // status from the written count.
    EXPECT_EQ(scanner.Scan(PLSCAN_CONFIG, &info, 0, nullptr, &written), S_OK);
    EXPECT_EQ(static_cast<uint32_t>(written), PLHARDWARE_STATUS_LAMPWARMUP);
    wrap.configStatus = PLHARDWARE_STATUS_PAPERJAM;
    EXPECT_EQ(scanner.Scan(PLSCAN_CONFIG, &info, 0, nullptr, &written), E_FAIL);
    EXPECT_EQ(static_cast<uint32_t>(written), PLHARDWARE_STATUS_PAPERJAM);
}

TEST(HardwareInterface, PageEndWithDataIsReportedByOneEmptyScanWithoutTheWrapper) {
    ScannerObject scanner;
    ScriptedWrap& wrap = scanner.UseScriptedWrap();
    // A scripted block holds its byte count, its status and whether it ends the page. The second
    // one delivers 60 bytes and the page end together.
    wrap.blocks = {{100, 0, false}, {60, PLHARDWARE_STATUS_BACKSIDE, true}};
    _PLSCANINFO info = QL8872DefaultScanInfo();
    BYTE buffer[256] = {};
    LONG written = 0;
    EXPECT_EQ(scanner.Scan(PLSCAN_START, &info, sizeof buffer, buffer, &written), S_OK);
    EXPECT_EQ(written, 100);
    EXPECT_EQ(scanner.Scan(PLSCAN_SCAN, &info, sizeof buffer, buffer, &written), S_OK);
    EXPECT_EQ(written, 60);
    EXPECT_EQ(scanner.LastError(), 0u); // the back side is no failure
    // The caller learns of the page end from a scan that writes 0 bytes. As the last block brought
    // data with it, the end is held back and reported by this extra call.
    EXPECT_EQ(scanner.Scan(PLSCAN_SCAN, &info, sizeof buffer, buffer, &written), S_OK);
    EXPECT_EQ(written, 0);
    // Two reads for three calls: the start took the first block, the next scan the second, and the
    // empty answer needed none.
    EXPECT_EQ(wrap.reads, 2);
    EXPECT_EQ(scanner.Scan(PLSCAN_FINISH, &info, 0, nullptr, &written), S_OK);
    EXPECT_EQ(scanner.Scan(PLSCAN_SCAN, nullptr, 0, nullptr, &written), E_POINTER);
}

TEST(HardwareInterface, FailuresOfThePageAreKeptAndASkewIsReportedAgainByAFailingFinish) {
    ScannerObject scanner;
    ScriptedWrap& wrap = scanner.UseScriptedWrap();
    _PLSCANINFO info = QL8872DefaultScanInfo();
    BYTE buffer[64] = {};
    LONG written = 0;
    wrap.blocks = {{10, 0, false}, {0, PLHARDWARE_STATUS_DOCSKEW, false}};
    EXPECT_EQ(scanner.Scan(PLSCAN_START, &info, sizeof buffer, buffer, &written), S_OK);
    // Unlike Config, a failing page read returns the hardware status itself as the HRESULT.
    EXPECT_EQ(scanner.Scan(PLSCAN_SCAN, &info, sizeof buffer, buffer, &written),
              static_cast<HRESULT>(PLHARDWARE_STATUS_DOCSKEW));
    EXPECT_EQ(scanner.LastError(), PLHARDWARE_STATUS_DOCSKEW);
    // The finish fails with a jam of its own, but the skew kept from the page takes precedence and
    // is returned.
    wrap.finishStatus = PLHARDWARE_STATUS_PAPERJAM;
    EXPECT_EQ(scanner.Scan(PLSCAN_FINISH, &info, 0, nullptr, &written),
              static_cast<HRESULT>(PLHARDWARE_STATUS_DOCSKEW));

    // A failed start is its own answer and is kept; a later start clears it.
    wrap.startStatus = PLHARDWARE_STATUS_ADF_EMPTY;
    EXPECT_EQ(scanner.Scan(PLSCAN_START, &info, sizeof buffer, buffer, &written),
              static_cast<HRESULT>(PLHARDWARE_STATUS_ADF_EMPTY));
    // The new start has cleared the old skew, and the empty feeder it kept is not repeated the way
    // a skew is, so the finish answers with its own jam.
    EXPECT_EQ(scanner.Scan(PLSCAN_FINISH, &info, 0, nullptr, &written),
              static_cast<HRESULT>(PLHARDWARE_STATUS_PAPERJAM));
    EXPECT_EQ(info.LinesScanned, 0);
}

TEST(HardwareInterface, PicturesAreTheButtonImagesAndTheModelIconAndOwnTheirIcons) {
    ScannerObject scanner;
    // Counting the live icons beforehand lets the end of the test show that none was leaked.
    const size_t icons = platform::LiveImageCount(platform::ImageKind::Icon);
    // Edge lengths in pixels: two button images, then the model icon.
    const LONG sizes[] = {36, 36, 48};
    OLE_HANDLE handles[3] = {};
    std::vector<uint32_t> pixels[3];
    for (ULONG index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        IPicture* picture = nullptr;
        ASSERT_EQ(scanner.GetPresentation(index, &picture), S_OK);
        SHORT type = 0;
        OLE_XSIZE_HIMETRIC width = 0;
        EXPECT_EQ(picture->get_Type(&type), S_OK);
        EXPECT_EQ(picture->get_Width(&width), S_OK);
        EXPECT_EQ(picture->get_Handle(&handles[index]), S_OK);
        EXPECT_EQ(type, PICTYPE_ICON);
        // A picture gives its width in hundredths of a millimetre, 2540 to the inch, at 96 pixels
        // per inch. Adding 48 rounds to nearest: 36 pixels give 91488 / 96 = 953, and 48 pixels
        // give 1270.
        EXPECT_EQ(width, (sizes[index] * 2540 + 48) / 96);
        const platform::PixelImage* image = platform::IconImage(reinterpret_cast<HICON>(handles[index]));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, sizes[index]);
        EXPECT_EQ(image->height, sizes[index]);
        // The white around the button images and the icon's corner are transparent.
        EXPECT_TRUE(image->IsTransparent(0, 0));
        EXPECT_FALSE(image->IsTransparent(sizes[index] / 2, sizes[index] / 2));
        // The pixels are copied while the picture lives, because releasing it destroys the icon
        // that the image belongs to.
        pixels[index] = image->pixels;
        picture->Release();
    }
    // The two button images differ; the icons went with their pictures.
    EXPECT_NE(pixels[0], pixels[1]);
    EXPECT_EQ(platform::LiveImageCount(platform::ImageKind::Icon), icons);
    IPicture* picture = nullptr;
    // Indexes run from 0 to 2; the first one past the end is refused as an invalid argument, a
    // missing output as a bad pointer.
    EXPECT_EQ(scanner.GetPresentation(3, &picture), E_INVALIDARG);
    EXPECT_EQ(scanner.GetPresentation(0, nullptr), E_POINTER);
}

} // namespace
} // namespace buttonhal_tests
