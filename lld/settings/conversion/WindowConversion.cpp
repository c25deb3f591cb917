// ConvertXmlToSettings: the current settings become the window descriptors of both settings sets,
// the gamma data, the imprinter records and the per-source values. Everything is converted into
// work copies first and put in force only when every part has succeeded, so a failed conversion
// leaves the previous records whole.
#include <memory>

#include "lld/settings/conversion/WindowConversion.h"
#include "lld/settings/model/SettingQuery.h"
#include "support/log/FuncTrace.h"
#include "support/xmlstore/MSXML6Root.h"
#include "support/xmlstore/MSXML6StoreBSTR.h"

namespace {

const std::u16string kSelectedDocumentSources =
    OutsideStreamRequestOptions(u"//Item[@Name=\"DocumentSource\"][@IsSet=\"true\"]");

// The four windows of one settings set, in the order front main, back main, front second, back
// second.
struct WindowGroup {
    WindowDescriptor aWindows[4]{};

    WindowGroup() {
        aWindows[0].byWindowIdentifier = WINDOW_ID_FRONT;
        aWindows[1].byWindowIdentifier = WINDOW_ID_BACK;
        aWindows[2].byWindowIdentifier = WINDOW_ID_FRONT_SECOND;
        aWindows[3].byWindowIdentifier = WINDOW_ID_BACK_SECOND;
    }
};

// Everything a conversion produces before it is put in force.
struct ConversionWork {
    WindowGroup aGroups[2];
    SourceRecord aSources[2]{};
    FeedingValues feeding;
    GammaTableBlock front1{};
    GammaTableBlock back1{};
    GammaTableBlock front2{};
    GammaTableBlock back2{};
    GammaParamRecord aGammaParams[12]{};
    ImprinterRecord topBefore{};
    ImprinterRecord bottomAfter{};
    BYTE byTopBeforeEnabled = 0;
    BYTE byBottomAfterEnabled = 0;
    std::u16string strFirstId;
    std::u16string strSecondId;
    bool bTwoSources = false;
};

// A saved position that is freed with the scope.
class CSavedPosition {
public:
    explicit CSavedPosition(SettingsStore& store) : m_Store(store), m_pPosition(store.SavePosition()) {}
    ~CSavedPosition() {
        if (m_pPosition != nullptr) {
            m_Store.FreePosition(m_pPosition);
        }
    }
    CSavedPosition(const CSavedPosition&) = delete;
    CSavedPosition& operator=(const CSavedPosition&) = delete;

    bool Restore() {
        if (m_pPosition == nullptr) {
            return false;
        }
        m_Store.RestorePosition(m_pPosition);
        return true;
    }

private:
    SettingsStore& m_Store;
    XmlStorePosition* m_pPosition;
};

} // namespace

bool CScannerSettings_Eng::ConvertXmlToSettings(BSTR strSettings) {
    bool bResult = false;
    CFuncTraceHolder trace(BeginFuncTrace(*this, u"ConvertXmlToSettings"));
    if (trace && IsTracingData(*this)) {
        trace->SetReturnBool(&bResult);
    }

    m_byAlternateSet = 0;

    MSXML6StoreBSTR store;
    if (!store.Initialize()) {
        LogError(u"ConvertXmlToSettings failed because MSXML6StoreBSTR.Initialize() failed");
        return bResult;
    }
    if (!store.LoadXML(strSettings)) {
        LogError(u"ConvertXmlToSettings failed to parse strCurrentSettings");
        return bResult;
    }
    if (!store.SelectNode(kSelectedDocumentSources.c_str())) {
        LogError(u"ConvertXmlToSettings cannot find current DocumentSource");
        return bResult;
    }

    // The work starts from the records in force: what a conversion does not touch stays as it was.
    auto work = std::make_unique<ConversionWork>();
    work->aSources[0] = m_aSourceRecords[0];
    work->aSources[1] = m_aSourceRecords[1];
    work->feeding.patchCode = m_PatchCodeRecord;
    work->feeding.byPatchCodeDetection = m_byPatchCodeDetection;
    work->feeding.byManualFeed = m_byManualFeed;
    work->front1 = m_FrontGamma1;
    work->back1 = m_BackGamma1;
    work->front2 = m_FrontGamma2;
    work->back2 = m_BackGamma2;
    std::copy(std::begin(m_aGammaParams), std::end(m_aGammaParams), work->aGammaParams);
    work->topBefore = m_TopBeforeImprinter;
    work->bottomAfter = m_BottomAfterImprinter;
    work->byTopBeforeEnabled = m_byTopBeforeEnabled;
    work->byBottomAfterEnabled = m_byBottomAfterEnabled;

    CSavedPosition firstSource(store);
    std::unique_ptr<CSavedPosition> pSecondSource;
    if (store.GoNextMatch()) {
        pSecondSource = std::make_unique<CSavedPosition>(store);
    }
    CSavedPosition* pConvertFirst = &firstSource;
    CSavedPosition* pConvertLater = pSecondSource.get();
    if (pSecondSource) {
        CComBSTR bstrType;
        if (!store.GetAttribute(u"Type", bstrType)) {
            LogError(u"ConvertXmlToSettings cannot find DocumentSource type");
            return bResult;
        }
        // A feeder goes into the first settings set, whichever order the document lists them in.
        if (BstrView(bstrType) == u"Feeder") {
            pConvertFirst = pSecondSource.get();
            pConvertLater = &firstSource;
        }
    }

    auto convertSource = [&](CSavedPosition& position, int iSet, std::u16string& strId) {
        position.Restore();
        CComBSTR bstrId;
        if (!store.GetAttribute(u"ID", bstrId)) {
            LogError(u"ConvertXmlToSettings cannot find DocumentSource ID");
            return false;
        }
        strId.assign(BstrView(bstrId));
        WindowDescriptor* pWindows = work->aGroups[iSet].aWindows;
        return ConvertXmlToSettingsForDocumentSource(&store, &pWindows[0], &pWindows[1], &pWindows[2],
                                                     &pWindows[3], &work->aSources[iSet], &work->feeding);
    };
    if (!convertSource(*pConvertFirst, 0, work->strFirstId)) {
        return bResult;
    }
    if (pConvertLater != nullptr) {
        work->bTwoSources = true;
        if (!convertSource(*pConvertLater, 1, work->strSecondId)) {
            return bResult;
        }
    }

    if (!ParseGammaTables(&m_Store, &work->front1, &work->back1, &work->front2, &work->back2,
                          &work->aGammaParams[0], &work->aGammaParams[3], &work->aGammaParams[6],
                          &work->aGammaParams[9])) {
        return bResult;
    }
    if (!ConvertXmlToImprinterSettings(&m_Store, u"TopBefore", &work->byTopBeforeEnabled, &work->topBefore) ||
        !ConvertXmlToImprinterSettings(&m_Store, u"BottomAfter", &work->byBottomAfterEnabled,
                                       &work->bottomAfter)) {
        return bResult;
    }

    // Commit. The stored order is set 1 main, set 2 main, set 1 second, set 2 second.
    const WindowDescriptor* pSet1 = work->aGroups[0].aWindows;
    const WindowDescriptor* pSet2 = work->aGroups[1].aWindows;
    if (work->bTwoSources) {
        m_aWindowDescriptors[2] = pSet2[0];
        m_aWindowDescriptors[3] = pSet2[1];
        m_aWindowDescriptors[6] = pSet2[2];
        m_aWindowDescriptors[7] = pSet2[3];
        m_strDocumentSource2 = work->strSecondId;
        m_aSourceRecords[1] = work->aSources[1];
    }
    m_aWindowDescriptors[0] = pSet1[0];
    m_aWindowDescriptors[1] = pSet1[1];
    m_aWindowDescriptors[4] = pSet1[2];
    m_aWindowDescriptors[5] = pSet1[3];
    m_FrontGamma1 = work->front1;
    m_BackGamma1 = work->back1;
    m_FrontGamma2 = work->front2;
    m_BackGamma2 = work->back2;
    std::copy(std::begin(work->aGammaParams), std::end(work->aGammaParams), m_aGammaParams);
    m_byTopBeforeEnabled = work->byTopBeforeEnabled;
    m_TopBeforeImprinter = work->topBefore;
    m_byBottomAfterEnabled = work->byBottomAfterEnabled;
    m_BottomAfterImprinter = work->bottomAfter;
    m_strDocumentSource1 = work->strFirstId;
    m_aSourceRecords[0] = work->aSources[0];
    m_PatchCodeRecord = work->feeding.patchCode;
    m_byPatchCodeDetection = work->feeding.byPatchCodeDetection;
    m_byManualFeed = work->feeding.byManualFeed;
    bResult = true;
    return bResult;
}
