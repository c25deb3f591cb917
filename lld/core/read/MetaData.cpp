// GenerateMetaData: the XML text that describes one image chunk, from the metadata template, the
// current settings (document source, image source, stream and its format), the window in use and
// the job state. The document work is done once per job, side and window (with markers where the
// chunk's numbers go); a chunk then only joins its numbers in. A chunk that ends a side with
// control-sheet, patch-code, error or blank-page elements goes through the document whole.
#include <string>

#include "interfaces/ChunkMetadataPaths.h"
#include "interfaces/SettingsDocumentPaths.h"
#include "lld/core/process/ModuleResources.h"
#include "lld/core/read/ScanJob.h"
#include "lld/settings/model/XPathLiteral.h"
#include "lld/settings/model/XmlResources.h"
#include "support/log/FuncTrace.h"
#include "support/log/LogLine.h"
#include "support/utilities/ProcessSetup.h"
#include "support/xmlstore/MSXML6StoreBSTR.h"

namespace {

namespace meta_paths = metadata_paths;
namespace paths = settings_paths;

// An entry's position is its slot number: FillMetadataTemplate writes the number, or the marker,
// of slot i at path i. The order therefore has to match the Metadata... indexes that ChunkNumbers
// fills. A path moved alone would make the text carry one value under another's name, with no
// error.
const WCHAR* const kSlotPaths[kMetadataSlotCount] = {
    meta_paths::kPage,         meta_paths::kImage,
    meta_paths::kLineOffset,   meta_paths::kNumberOfLines,
    meta_paths::kByteOffset,   meta_paths::kNumberOfBytes,
    meta_paths::kBytesPerLine, meta_paths::kWidth,
    meta_paths::kLength,       meta_paths::kEstimateImageSize,
    meta_paths::kImageSize,    meta_paths::kImageFromTheStream,
};

struct ControlSheetName {
    WORD wWord;
    const WCHAR* pszName;
};

// Words are matched whole, not by bits. AppendMetadataElements also relies on word 1 being the
// separation sheet and treats larger words as control sheets, so a new entry falls under one of
// its two exclusion settings by its value.
const ControlSheetName kControlSheetNames[] = {
    {0x001, u"Separation"},
    {0x002, u"Simplex"},
    {0x003, u"Binary"},
    {0x102, u"Duplex"},
    {0x103, u"Dither"},
    {0x104, u"User Setting 1"},
    {0x105, u"Gray"},
    {0x203, u"Error Diffusion"},
    {0x204, u"User Setting 2"},
    {0x205, u"Color"},
    {0x303, u"Dynamic Threshold"},
    {0x304, u"User Setting 3"},
    {0x404, u"User Setting 4"},
    {0x504, u"User Setting 5"},
    {0x604, u"User Setting 6"},
    {0x704, u"User Setting 7"},
    {0x804, u"User Setting 8"},
    {0x904, u"User Setting 9"},
};

std::u16string ControlSheetText(WORD wWord) {
    for (const ControlSheetName& name : kControlSheetNames) {
        if (name.wWord == wWord) {
            return name.pszName;
        }
    }
    // An unlisted word still produces an element, with the text "No", because the caller has
    // already found the word to be nonzero.
    return u"No";
}

// A code without a name gives an empty text. AppendMetadataElements then still adds the patch-code
// element but leaves it without text.
const WCHAR* PatchCodeText(DWORD dwWord) {
    switch (dwWord) {
    case 50:
        return u"2";
    case 51:
        return u"3";
    case 52:
        return u"4";
    case 84:
        return u"T";
    default:
        return u"";
    }
}

// The length comes from the BSTR itself, so a null character inside does not cut the text short; a
// null BSTR gives an empty string.
std::u16string Text(const CComBSTR& bstrValue) {
    return bstrValue ? std::u16string(bstrValue.m_str, SysStringLen(bstrValue.m_str)) : std::u16string();
}

// Digits and the minus sign are plain ASCII, so widening char by char is enough.
std::u16string Decimal(std::int64_t llValue) {
    const std::string strDigits = std::to_string(llValue);
    return std::u16string(strDigits.begin(), strDigits.end());
}

// The ID after strStep in a node path, in either quote; false when the path has none.
bool IdAfter(const std::u16string& strPath, const std::u16string& strStep, std::u16string& strId) {
    // The second test makes sure that a character follows the step, since the quote is read from
    // there. With step "x=" and path "x='A7'", found is 0, start is 3, the closing quote is at 5
    // and the ID is "A7".
    const std::size_t found = strPath.find(strStep);
    if (found == std::u16string::npos || found + strStep.size() >= strPath.size()) {
        return false;
    }
    const std::size_t start = found + strStep.size() + 1;
    const char16_t quote = strPath[start - 1];
    if (quote != u'"' && quote != u'\'') {
        return false;
    }
    // The ID ends at the same kind of quote that opened it, so an ID may hold the other kind.
    const std::size_t end = strPath.find(quote, start);
    if (end == std::u16string::npos) {
        return false;
    }
    strId = strPath.substr(start, end - start);
    return true;
}

// A text of the metadata document set at an absolute path.
bool SetMetaText(MSXML6StoreBSTR& meta, const WCHAR* pszPath, const std::u16string& strValue) {
    meta.GoRoot();
    return meta.SetTextAt(pszPath, strValue.c_str());
}

// The current value of an enumerated setting of the stream's format.
bool FormatValue(MSXML6StoreBSTR& format, const WCHAR* pszSetting, std::u16string& strValue) {
    // The store has to stand on the Format node that SelectStreamFormat leaves selected. On
    // failure strValue keeps its old content, so callers must check the result before they use it.
    CComBSTR bstrValue;
    if (!format.GetTextAt(paths::CurrentOf(pszSetting).c_str(), bstrValue)) {
        return false;
    }
    strValue = Text(bstrValue);
    return true;
}

} // namespace

// What the document work of one chunk needs besides the stores.
struct MetadataRequest {
    int iSide;
    // Borrowed from the caller of GenerateMetaData; the request must not outlive that call.
    const std::u16string* pstrDocumentSourceID;
    // False: markers where the chunk's numbers go.
    bool bNumbers;
    // The two chunk values below are read when bNumbers is true; with markers they have no
    // influence on the text, which is what lets one text serve many chunks.
    DWORD dwBytes;
    bool bEndOfImage;
    // True just for a chunk that ends a side and has something to append. Such a text is never put
    // in the cache.
    bool bAppends;
};

// Returns false in every case, so that a failing step can log its reason and leave in one
// statement.
bool CScanJob::MetadataFailed(const WCHAR* pszStep) {
    KRN_LOG_ERROR(m_Log, u"GenerateMetaData failed because %s", pszStep);
    return false;
}

// This decides whether a side's last chunk bypasses the cache, so it has to cover the cases in
// which AppendMetadataElements adds something. A condition added there but not here would be lost
// whenever the cache is in use. A patch code on the other side counts only if patch-code pages are
// excluded, because the blank-page element is then written for both sides.
bool CScanJob::HasMetadataAppends(int iSide) {
    return PageControlSheet() != 0 || m_State.adwPatchCode[iSide] != 0 ||
           m_State.lRestartCode != LLD_SUCCESS ||
           ((m_State.adwPatchCode[kFrontSide] != 0 || m_State.adwPatchCode[kBackSide] != 0) &&
            m_Settings.m_aSourceRecords[0].byExcludePatchCode != 0);
}

// Works from the job's running totals, which must already include this chunk: the offsets are
// found by taking the chunk off the total. Calling it before the totals are advanced would give
// offsets one chunk too low.
MetadataNumbers CScanJob::ChunkNumbers(DWORD dwBytes, bool bEndOfImage, int iSide, bool bJpeg) {
    const WindowDescriptor& descriptor = DescriptorInUse(iSide);
    const std::int64_t llBytesPerLine = m_State.adwBytesPerLine[iSide];
    // Zero bytes per line gives zero lines instead of a division by zero. A part line at the end
    // of the chunk is dropped by the integer division.
    const std::int64_t llLines = llBytesPerLine != 0 ? dwBytes / llBytesPerLine : 0;
    const std::int64_t llBytesRead = static_cast<std::int64_t>(m_State.aullBytesReadCopy[iSide]);
    const std::int64_t llLinesDelivered = static_cast<std::int64_t>(m_State.aullLinesDelivered[iSide]);
    // Widened to 64 bits before the product, which could exceed 32 bits. A resolution of 300 and a
    // length of 13200 give 300 * 13200 / 1200 = 3300 lines.
    const std::int64_t llEstimateLength =
        static_cast<std::int64_t>(descriptor.wYRes) * descriptor.dwLength / 1200;
    MetadataNumbers numbers;
    std::int64_t* pValues = numbers.allValues;
    pValues[MetadataPage] = m_State.dwPageNumber;
    // The last chunk takes one off the count. If the count goes from 4 to 5 as the side ends, that
    // chunk still reports 4, like the chunks of the same image before it.
    pValues[MetadataImage] = static_cast<std::int64_t>(m_State.dwSideEndCount) - (bEndOfImage ? 1 : 0);
    // For JPEG the line offset is the byte offset. Otherwise it is counted in lines: a chunk of
    // 25500 bytes at 2550 per line holds 10 lines, and with 110 lines delivered its offset is 100.
    pValues[MetadataLineOffset] = bJpeg ? llBytesRead - dwBytes : llLinesDelivered - llLines;
    pValues[MetadataNumberOfLines] = llLines;
    pValues[MetadataByteOffset] = llBytesRead - dwBytes;
    pValues[MetadataNumberOfBytes] = dwBytes;
    pValues[MetadataBytesPerLine] = llBytesPerLine;
    pValues[MetadataWidth] = m_State.dwPixelsPerLine;
    // The true length and, below, the true size are known at the end of the side; until then they
    // are 0 and the reader has the estimates.
    pValues[MetadataLength] = bEndOfImage ? llLinesDelivered : 0;
    // Uncompressed size: 3300 estimated lines of 2550 bytes give 8415000, for a JPEG stream too.
    pValues[MetadataEstimateImageSize] = llEstimateLength * llBytesPerLine;
    pValues[MetadataImageSize] = bEndOfImage ? llBytesRead : 0;
    pValues[MetadataImageFromTheStream] = m_State.dwPageNumber;
    return numbers;
}

// On success the caller owns the BSTR in *pstrMetaData and has to free it; on failure it is null.
// The cached way and the direct way both run BuildMetadataText, so a change to the document
// belongs there and reaches both.
bool CScanJob::GenerateMetaData(DWORD dwBytes, bool bEndOfImage, BSTR* pstrMetaData,
                                const std::u16string& strDocumentSourceID, bool bBack) {
    bool bResult = false;
    CTracedCall trace(m_Log, u"GenerateMetaData", TraceDetail::WithData, ReturnsBool(&bResult),
                      u"dwBytes = %d, bEndOfImage = %d, pstrMetaData = 0x%X", static_cast<int>(dwBytes),
                      static_cast<int>(bEndOfImage),
                      static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(pstrMetaData)));
    *pstrMetaData = nullptr;
    const int iSide = bBack ? kBackSide : kFrontSide;
    const bool bSecondWindow = m_State.abSecondWindow[iSide];
    // The request starts without numbers, as the cached way needs it; the direct way switches them
    // on below.
    MetadataRequest request{iSide,   &strDocumentSourceID, false,
                            dwBytes, bEndOfImage,          bEndOfImage && HasMetadataAppends(iSide)};
    std::u16string strText;
    bool bJpeg = false;
    // Appended elements depend on the sheet or error just met, so a chunk with them neither uses
    // nor replaces the prepared text.
    if (m_bUseMetadataCache && !request.bAppends) {
        // This has to come before Find and Settings: neither of them checks whether the current
        // settings or the document source have changed since the cache was filled.
        m_MetadataCache.Validate(m_Settings.m_ulCurrentChanges, m_Settings.m_bstrCurrent,
                                 strDocumentSourceID);
        // What the text depends on besides the settings and the document source. A new job value
        // that enters the fixed part of the text has to be added to these inputs, or an old text
        // would be reused with the wrong value.
        const MetadataJobInputs jobInputs{DescriptorInUse(iSide), SourceMode(), m_State.bGammaIdentity};
        const CMetadataTemplate* pPrepared = m_MetadataCache.Find(iSide, bSecondWindow, jobInputs);
        if (pPrepared == nullptr) {
            MSXML6StoreBSTR* pSettings = m_MetadataCache.Settings(m_Settings.m_bstrCurrent);
            if (pSettings == nullptr) {
                return MetadataFailed(u"the current settings could not be parsed");
            }
            // Built in a local and stored once both steps have succeeded, so a failed build leaves
            // no half-made entry behind. bResult is still false here.
            CMetadataTemplate prepared;
            if (!BuildMetadataText(request, *pSettings, &strText, &bJpeg) ||
                !prepared.Prepare(strText, bJpeg)) {
                return bResult;
            }
            // The pointer leads into the cache and holds until this side and window is stored
            // again or the cache is cleared, which is long enough for the Fill below.
            pPrepared = m_MetadataCache.Store(iSide, bSecondWindow, jobInputs, std::move(prepared));
        }
        *pstrMetaData = pPrepared->Fill(ChunkNumbers(dwBytes, bEndOfImage, iSide, pPrepared->IsJpeg()));
    } else {
        // The numbers go straight into the document, and the settings are parsed into a store of
        // their own, leaving the cached one untouched.
        request.bNumbers = true;
        MSXML6StoreBSTR settings;
        if (!m_Settings.m_bstrCurrent || !settings.LoadXML(m_Settings.m_bstrCurrent)) {
            return MetadataFailed(u"the current settings could not be parsed");
        }
        if (!BuildMetadataText(request, settings, &strText, &bJpeg)) {
            return bResult;
        }
        *pstrMetaData = SysAllocStringLen(strText.data(), static_cast<UINT>(strText.size()));
    }
    // Catches a failed allocation from either way, since Fill also answers null when it gets no
    // memory.
    if (*pstrMetaData == nullptr) {
        return MetadataFailed(u"SysAllocString() failed");
    }
    bResult = true;
    if (trace && IsTracingData(m_Log)) {
        trace->AddOutParams(u"*pstrMetaData = \r\n%s", pstrMetaData, TraceParamTextPointer, nullptr);
    }
    return bResult;
}

// Hands back two different things: the path of this side's own stream, from which the IDs are
// taken, and the settings store left on a Format node, which is the front stream's where there is
// one. FormatValue and FillFormatOrders depend on that position.
bool CScanJob::SelectStreamFormat(const MetadataRequest& request, MSXML6StoreBSTR& settings,
                                  const WindowDescriptor& descriptor, std::u16string* pstrStreamPath) {
    const bool bBack = request.iSide == kBackSide;
    // The document source, the image source of the side, its stream, and the format of the front
    // stream of that type.
    std::u16string strIdLiteral;
    // The ID may itself contain quotes, so it is turned into an XPath literal rather than pasted
    // between fixed ones.
    if (!AppendXPathLiteral(*request.pstrDocumentSourceID, strIdLiteral)) {
        return MetadataFailed(u"the document source ID cannot be written in XPath");
    }
    const std::u16string strDocumentSource =
        u"//" + paths::ItemNamed(paths::kDocumentSourceName) + paths::IdIs(strIdLiteral);
    settings.GoRoot();
    if (!settings.SelectNode(strDocumentSource.c_str())) {
        return MetadataFailed(u"the document source was not found");
    }
    CComBSTR bstrSourcePath;
    // Attach takes over the returned string without copying it, so bstrSourcePath frees it on
    // every way out.
    bstrSourcePath.Attach(m_Settings.GetNodeXPath(&settings));
    if (!bstrSourcePath) {
        return MetadataFailed(u"GetNodeXPath() failed");
    }
    const std::u16string strImageSource = paths::ItemNamed(paths::kImageSourceName);
    // Built now, while the document source's path is at hand, and used after the side's stream has
    // been found. It does not ask for the front source to be set, unlike the side's source below.
    const std::u16string strFrontSource =
        Text(bstrSourcePath) + paths::Anywhere(strImageSource + paths::TypeIs(paths::kFrontSource));
    // Relative to the document source just selected, so an image source of another document source
    // cannot match.
    const std::u16string strSideSource = u".//" + strImageSource +
                                         paths::TypeIs(bBack ? paths::kBackSource : paths::kFrontSource) +
                                         paths::IsSet();
    if (!settings.SelectNode(strSideSource.c_str())) {
        return MetadataFailed(u"the image source was not found");
    }
    // Any composition that is neither colour nor grayscale counts as mono.
    const WCHAR* pszStreamType = paths::kMonoStream;
    if (descriptor.byImgComposition == kCompositionColour) {
        pszStreamType = paths::kColorStream;
    } else if (descriptor.byImgComposition == kCompositionGrayscale) {
        pszStreamType = paths::kGrayStream;
    }
    const std::u16string strStream =
        paths::ItemNamed(paths::kStreamName) + paths::TypeIs(pszStreamType, u'\'');
    if (!settings.SelectNode((u".//" + strStream).c_str())) {
        return MetadataFailed(u"the stream was not found");
    }
    CComBSTR bstrStreamPath;
    bstrStreamPath.Attach(m_Settings.GetNodeXPath(&settings));
    if (!bstrStreamPath) {
        return MetadataFailed(u"GetNodeXPath() failed");
    }
    const std::u16string strStreamPath = Text(bstrStreamPath);
    *pstrStreamPath = strStreamPath;
    // The side's stream is selected at this point, so the search restarts from the root. If the
    // front source has no stream of this type, the side's own stream supplies the format.
    settings.GoRoot();
    if (!settings.SelectNode((strFrontSource + paths::Anywhere(strStream)).c_str())) {
        settings.GoRoot();
        if (!settings.SelectNode(strStreamPath.c_str())) {
            return MetadataFailed(u"the stream could not be selected again");
        }
    }
    if (!settings.SelectNode(paths::kFormat)) {
        return MetadataFailed(u"the stream has no Format");
    }
    return true;
}

// The order matters. The format must be selected before the JPEG flag can be read, the flag must
// be known before the numbers are made, and the two line elements are removed last, after the
// slots have been filled.
bool CScanJob::BuildMetadataText(const MetadataRequest& request, MSXML6StoreBSTR& settings,
                                 std::u16string* pstrText, bool* pbJpeg) {
    CComBSTR bstrTemplate;
    if (!LoadXmlResource(GetModuleInstance(), bstrTemplate, module_resources::GetMetadataId())) {
        return MetadataFailed(u"GetXMLfromResources() failed");
    }
    MSXML6StoreBSTR meta;
    if (!meta.LoadXML(bstrTemplate)) {
        return MetadataFailed(u"the template could not be parsed");
    }
    const WindowDescriptor& descriptor = DescriptorInUse(request.iSide);
    std::u16string strStreamPath;
    if (!SelectStreamFormat(request, settings, descriptor, &strStreamPath)) {
        return false;
    }
    // A missing setting counts as no JPEG and is not an error.
    CComBSTR bstrJpeg;
    *pbJpeg = settings.GetTextAt(paths::CurrentOf(paths::kJpegTransfer).c_str(), bstrJpeg) &&
              Text(bstrJpeg) == u"On";
    // The JPEG flag decides the line offset: the numbers are made once it is known.
    MetadataNumbers numbers;
    if (request.bNumbers) {
        numbers = ChunkNumbers(request.dwBytes, request.bEndOfImage, request.iSide, *pbJpeg);
    }
    meta.GoRoot();
    // A null pointer asks for markers instead of numbers.
    if (!FillMetadataTemplate(meta, settings, request.bNumbers ? &numbers : nullptr, request.iSide,
                              descriptor, strStreamPath, *pbJpeg)) {
        return false;
    }
    if (request.bAppends && !AppendMetadataElements(meta, request.iSide)) {
        return false;
    }
    return FinishMetadataText(meta, *pbJpeg, pstrText);
}

bool CScanJob::FinishMetadataText(MSXML6StoreBSTR& meta, bool bJpeg, std::u16string* pstrText) {
    // JPEG data are not delivered as lines of fixed length, so these two elements go. In a text
    // with markers their markers go too, and Fill later writes one number for each marker that is
    // left.
    if (bJpeg) {
        for (const WCHAR* pszPath : {meta_paths::kNumberOfLines, meta_paths::kBytesPerLine}) {
            meta.GoRoot();
            if (meta.SelectNode(pszPath)) {
                meta.RemoveNode();
            }
        }
    }
    // For an identity gamma the template's own content stays. This is why bGammaIdentity is one of
    // the cache's job inputs.
    if (!m_State.bGammaIdentity && !meta.SetTextAt(meta_paths::kGammaApplied, u"1")) {
        return MetadataFailed(u"GammaApplied could not be written");
    }
    CComBSTR bstrXml;
    if (!meta.GetDocumentXML(bstrXml)) {
        return MetadataFailed(u"the document text could not be had");
    }
    *pstrText = Text(bstrXml);
    return true;
}

bool CScanJob::FillMetadataTemplate(MSXML6StoreBSTR& meta, MSXML6StoreBSTR& format,
                                    const MetadataNumbers* pNumbers, int iSide,
                                    const WindowDescriptor& descriptor, const std::u16string& strStreamPath,
                                    bool bJpeg) {
    // With markers the text does not depend on the chunk; CMetadataTemplate::Prepare later finds
    // them and cuts the text there.
    for (int iSlot = 0; iSlot < kMetadataSlotCount; ++iSlot) {
        const std::u16string strValue =
            pNumbers != nullptr ? Decimal(pNumbers->allValues[iSlot]) : CMetadataTemplate::Marker(iSlot);
        if (!SetMetaText(meta, kSlotPaths[iSlot], strValue)) {
            return MetadataFailed(kSlotPaths[iSlot]);
        }
    }
    std::u16string strDocumentSource;
    std::u16string strImageSource;
    std::u16string strStream;
    // The IDs come from the path of the side's own stream, so a back chunk names the back image
    // source even when its format was read from the front stream.
    if (!IdAfter(strStreamPath, paths::ListItemIdStart(paths::kDocumentSourceList), strDocumentSource) ||
        !IdAfter(strStreamPath, paths::ListItemIdStart(paths::kImageSourceList), strImageSource) ||
        !IdAfter(strStreamPath, paths::ListItemIdStart(paths::kStreamList), strStream)) {
        return MetadataFailed(u"an ID is missing in the stream's XPath");
    }
    std::u16string strPixels;
    bool bJpegPixels = bJpeg;
    // JPEG has a pixel setting of its own. When that is missing the error is logged and the
    // ordinary one is used; the call fails only if that is missing as well.
    if (bJpegPixels && !FormatValue(format, paths::kPixelsJpeg, strPixels)) {
        LogError(u"GenerateMetaData: PixelsJPG is missing, Pixels is used");
        bJpegPixels = false;
    }
    if (!bJpegPixels && !FormatValue(format, paths::kPixels, strPixels)) {
        return MetadataFailed(u"Pixels is missing");
    }
    const std::int64_t llEstimateLength =
        static_cast<std::int64_t>(descriptor.wYRes) * descriptor.dwLength / 1200;
    // These values become part of the cached text. They may depend on the settings, the document
    // source, the side or MetadataJobInputs, but on nothing that changes from chunk to chunk; such
    // a value needs a slot. Left and top are scaled like the estimated length: 300 * 600 / 1200 =
    // 150.
    const std::pair<const WCHAR*, std::u16string> fixed[] = {
        {meta_paths::kEstimateLength, Decimal(llEstimateLength)},
        {meta_paths::kSide, iSide == kBackSide ? u"Back" : u"Front"},
        {meta_paths::kScanMode, SourceMode() == SOURCE_MODE_DUPLEX ? u"Duplex" : u"Simplex"},
        {meta_paths::kXResolution, Decimal(descriptor.wXRes)},
        {meta_paths::kYResolution, Decimal(descriptor.wYRes)},
        {meta_paths::kDocumentSource, strDocumentSource},
        {meta_paths::kImageSource, strImageSource},
        {meta_paths::kStream, strStream},
        {meta_paths::kCompression, bJpeg ? u"JPG" : u"None"},
        {meta_paths::kPixels, strPixels},
        {meta_paths::kBitsPerPixel, Decimal(descriptor.byBitsPerPixel)},
        {meta_paths::kLeft,
         Decimal(static_cast<std::int64_t>(descriptor.wXRes) * descriptor.dwUpperLeftX / 1200)},
        {meta_paths::kTop,
         Decimal(static_cast<std::int64_t>(descriptor.wYRes) * descriptor.dwUpperLeftY / 1200)},
    };
    for (const auto& [pszPath, strValue] : fixed) {
        if (!SetMetaText(meta, pszPath, strValue)) {
            return MetadataFailed(pszPath);
        }
    }
    return FillFormatOrders(meta, format, strPixels);
}

bool CScanJob::FillFormatOrders(MSXML6StoreBSTR& meta, MSXML6StoreBSTR& format,
                                const std::u16string& strPixels) {
    std::u16string strValue;
    // One channel has nothing to interleave, so the setting is neither needed nor written.
    if (strPixels != u"SingleChannel") {
        if (!FormatValue(format, paths::kInterleaves, strValue) ||
            !SetMetaText(meta, meta_paths::kInterleave, strValue)) {
            return MetadataFailed(u"Interleaves is missing");
        }
    }
    // With 0 as the fallback, a missing setting and a value below 1 end in the same failure.
    const int iAlignment = format.GetIntAt(paths::RangeValueOf(paths::kAlignments).c_str(), 0);
    if (iAlignment < 1 || !SetMetaText(meta, meta_paths::kAlignment, Decimal(iAlignment))) {
        return MetadataFailed(u"Alignments is missing or below 1");
    }
    const std::pair<const WCHAR*, const WCHAR*> enums[] = {
        {paths::kLineOrders, meta_paths::kLineOrder},
        {paths::kPixelOrders, meta_paths::kPixelOrder},
        {paths::kPixelGenders, meta_paths::kPixelGender},
        {paths::kBitOrders, meta_paths::kBitOrder},
    };
    for (const auto& [pszSetting, pszPath] : enums) {
        if (!FormatValue(format, pszSetting, strValue) || !SetMetaText(meta, pszPath, strValue)) {
            return MetadataFailed(paths::CurrentOf(pszSetting).c_str());
        }
    }
    return true;
}

// Called for the last chunk of a side. A page's sheets and excluded patch codes are looked up on
// both sides, because they concern the whole page, while the patch code itself is reported for the
// side that bears it.
bool CScanJob::AppendMetadataElements(MSXML6StoreBSTR& meta, int iSide) {
    auto append = [&](const WCHAR* pszName, const std::u16string* pstrText) {
        // Starts again from the root and the Result node, so that a new element is added below
        // Result and not below the one added before.
        meta.GoRoot();
        if (!meta.SelectNode(meta_paths::kResult) || !meta.AddElement(pszName)) {
            return MetadataFailed(pszName);
        }
        if (pstrText != nullptr && !pstrText->empty() && !meta.SetText(pstrText->c_str())) {
            return MetadataFailed(pszName);
        }
        return true;
    };
    const WORD wFront = m_State.awControlSheet[kFrontSide];
    const WORD wBack = m_State.awControlSheet[kBackSide];
    if (wFront != 0 || wBack != 0) {
        // The front's word wins if both sides have one. A side without a word of its own gets its
        // name as a suffix: with 0x002 on the front and nothing on the back, the front reports
        // "Simplex" and the back "Simplex_Back".
        std::u16string strName = ControlSheetText(wFront != 0 ? wFront : wBack);
        if (m_State.awControlSheet[iSide] == 0) {
            strName += iSide == kBackSide ? u"_Back" : u"_Front";
        }
        if (!append(meta_paths::BelowResult(meta_paths::kControlSheet), &strName)) {
            return false;
        }
    }
    if (m_State.adwPatchCode[iSide] != 0) {
        const std::u16string strCode = PatchCodeText(m_State.adwPatchCode[iSide]);
        if (!append(meta_paths::BelowResult(meta_paths::kPatchCode), &strCode)) {
            return false;
        }
    }
    // The code and its description are added as a pair, the description being the host's text for
    // that code.
    if (m_State.lRestartCode != LLD_SUCCESS) {
        const std::u16string strCode = Decimal(m_State.lRestartCode);
        const std::u16string strDescription = m_Host.GetLastErrorString(m_State.lRestartCode);
        if (!append(meta_paths::BelowResult(meta_paths::kErrorCode), &strCode) ||
            !append(meta_paths::BelowResult(meta_paths::kDescription), &strDescription)) {
            return false;
        }
    }
    const SourceRecord& source = m_Settings.m_aSourceRecords[0];
    // Both can be true at once, with a separation sheet on one side and a control sheet on the
    // other; either exclusion setting is then enough to mark the page as blank.
    const bool bSeparation = wFront == 1 || wBack == 1;
    const bool bControl = wFront > 1 || wBack > 1;
    if ((wFront != 0 || wBack != 0) && ((bSeparation && source.byExcludeSeparationSheet != 0) ||
                                        (bControl && source.byExcludeControlSheet != 0))) {
        if (!append(meta_paths::BelowResult(meta_paths::kPageWasBlank), nullptr)) {
            return false;
        }
    }
    // Tests both sides, so the side without the code is marked blank as well.
    if ((m_State.adwPatchCode[kFrontSide] != 0 || m_State.adwPatchCode[kBackSide] != 0) &&
        source.byExcludePatchCode != 0 &&
        !append(meta_paths::BelowResult(meta_paths::kPageWasBlank), nullptr)) {
        return false;
    }
    return true;
}
