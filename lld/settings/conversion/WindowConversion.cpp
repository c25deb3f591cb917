// ConvertXmlToSettings: the current settings become the window descriptors of both settings sets,
// the gamma data, the imprinter records and the per-source values. Everything is converted into
// work copies first and put in force only when every part has succeeded, so a failed conversion
// leaves the previous records whole.
#include <algorithm>
#include <iterator>
#include <memory>

#include "interfaces/SettingsDocumentPaths.h"
#include "lld/settings/conversion/WindowConversion.h"
#include "lld/settings/model/SettingQuery.h"
#include "support/log/FuncTrace.h"
#include "support/xmlstore/MSXML6Root.h"
#include "support/xmlstore/MSXML6StoreBSTR.h"

namespace {

const std::u16string kSelectedDocumentSources = OutsideStreamRequestOptions(
    u"//" + settings_paths::ItemNamed(settings_paths::kDocumentSourceName) + settings_paths::IsSet());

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

// Copies one record either way.
template <class T> void Assign(T& to, const T& from) {
    to = from;
}
template <class T, std::size_t N> void Assign(T (&to)[N], const T (&from)[N]) {
    std::copy(std::begin(from), std::end(from), to);
}

// The records that a conversion starts from and puts back, each beside its work copy, so that
// the copy out and the commit name them once: what a conversion does not touch stays as it was.
template <class Copy> void ForEachKeptRecord(CScannerSettings_Eng& engine, ConversionWork& work, Copy copy) {
    copy(engine.m_aSourceRecords[0], work.aSources[0]);
    copy(engine.m_aSourceRecords[1], work.aSources[1]);
    copy(engine.m_PatchCodeRecord, work.feeding.patchCode);
    copy(engine.m_byPatchCodeDetection, work.feeding.byPatchCodeDetection);
    copy(engine.m_byManualFeed, work.feeding.byManualFeed);
    copy(engine.m_FrontGamma1, work.front1);
    copy(engine.m_BackGamma1, work.back1);
    copy(engine.m_FrontGamma2, work.front2);
    copy(engine.m_BackGamma2, work.back2);
    copy(engine.m_aGammaParams, work.aGammaParams);
    copy(engine.m_TopBeforeImprinter, work.topBefore);
    copy(engine.m_BottomAfterImprinter, work.bottomAfter);
    copy(engine.m_byTopBeforeEnabled, work.byTopBeforeEnabled);
    copy(engine.m_byBottomAfterEnabled, work.byBottomAfterEnabled);
}

// The current settings parsed, on the first selected document source.
bool LoadSelectedSources(CScannerSettings_Eng& engine, MSXML6StoreBSTR& store, BSTR strSettings) {
    if (!store.Initialize()) {
        engine.LogConversionError(u"ConvertXmlToSettings failed because MSXML6StoreBSTR.Initialize() failed");
        return false;
    }
    if (!store.LoadXML(strSettings)) {
        engine.LogConversionError(u"ConvertXmlToSettings failed to parse strCurrentSettings");
        return false;
    }
    if (!store.SelectNode(kSelectedDocumentSources.c_str())) {
        engine.LogConversionError(u"ConvertXmlToSettings cannot find current DocumentSource");
        return false;
    }
    return true;
}

// The selected document sources into the work's settings sets: a feeder into the first, whichever
// order the document lists them in.
bool ConvertDocumentSources(CScannerSettings_Eng& engine, MSXML6StoreBSTR& store, ConversionWork& work) {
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
            engine.LogConversionError(u"ConvertXmlToSettings cannot find DocumentSource type");
            return false;
        }
        if (BstrView(bstrType) == u"Feeder") {
            pConvertFirst = pSecondSource.get();
            pConvertLater = &firstSource;
        }
    }

    auto convertSource = [&](CSavedPosition& position, int iSet, std::u16string& strId) {
        position.Restore();
        CComBSTR bstrId;
        if (!store.GetAttribute(u"ID", bstrId)) {
            engine.LogConversionError(u"ConvertXmlToSettings cannot find DocumentSource ID");
            return false;
        }
        strId.assign(BstrView(bstrId));
        WindowDescriptor* pWindows = work.aGroups[iSet].aWindows;
        return engine.ConvertXmlToSettingsForDocumentSource(&store, &pWindows[0], &pWindows[1], &pWindows[2],
                                                            &pWindows[3], &work.aSources[iSet],
                                                            &work.feeding);
    };
    if (!convertSource(*pConvertFirst, 0, work.strFirstId)) {
        return false;
    }
    if (pConvertLater != nullptr) {
        work.bTwoSources = true;
        if (!convertSource(*pConvertLater, 1, work.strSecondId)) {
            return false;
        }
    }
    return true;
}

// The work put in force. The stored window order is set 1 main, set 2 main, set 1 second, set 2
// second; the second set stays as it was when only one source was converted.
void PutInForce(CScannerSettings_Eng& engine, ConversionWork& work) {
    const WindowDescriptor* pSet1 = work.aGroups[0].aWindows;
    const WindowDescriptor* pSet2 = work.aGroups[1].aWindows;
    if (work.bTwoSources) {
        engine.m_aWindowDescriptors[2] = pSet2[0];
        engine.m_aWindowDescriptors[3] = pSet2[1];
        engine.m_aWindowDescriptors[6] = pSet2[2];
        engine.m_aWindowDescriptors[7] = pSet2[3];
        engine.m_strDocumentSource2 = work.strSecondId;
    }
    engine.m_aWindowDescriptors[0] = pSet1[0];
    engine.m_aWindowDescriptors[1] = pSet1[1];
    engine.m_aWindowDescriptors[4] = pSet1[2];
    engine.m_aWindowDescriptors[5] = pSet1[3];
    engine.m_strDocumentSource1 = work.strFirstId;
    ForEachKeptRecord(engine, work, [](auto& held, const auto& worked) { Assign(held, worked); });
}

} // namespace

bool CScannerSettings_Eng::ConvertXmlToSettings(BSTR strSettings) {
    bool bResult = false;
    CTracedCall trace(*this, u"ConvertXmlToSettings", TraceDetail::WithData, ReturnsBool(&bResult));

    m_byAlternateSet = 0;

    MSXML6StoreBSTR store;
    if (!LoadSelectedSources(*this, store, strSettings)) {
        return bResult;
    }
    auto work = std::make_unique<ConversionWork>();
    ForEachKeptRecord(*this, *work, [](const auto& held, auto& worked) { Assign(worked, held); });
    if (!ConvertDocumentSources(*this, store, *work)) {
        return bResult;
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
    PutInForce(*this, *work);
    bResult = true;
    return bResult;
}
