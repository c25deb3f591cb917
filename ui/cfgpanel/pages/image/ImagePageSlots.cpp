// The image page's writers. Each marks its choice on every stream of every document source in a
// freshly fetched supported document and sends the document at once; the text-brightness slider
// queues its change for the 500 ms settings timer.
#include <QComboBox>
#include <QLabel>
#include <QSlider>

#include <string>

#include "interfaces/SettingsDocumentPaths.h"
#include "support/xmlstore/MSXML6StoreSTL.h"
#include "ui/cfgpanel/module/SettingsStoreRoutines.h"
#include "ui/cfgpanel/pages/NHScannerQTModule.h"

namespace {

namespace paths = settings_paths;

// Turns the user's changes on the image page into document writes. The check boxes and the
// pixel-type list share SelectImageQualityValue and emit a change signal when it returns S_OK; the
// pattern and emphasis slots edit and send their own document. The paths built here name no source
// or stream in use, which is how one write reaches all streams. UpdateImgSettings blocks the
// controls' signals, so filling the page does not come back through these slots.
const std::u16string kStreamQuality =
    paths::Join({paths::Anywhere(paths::ItemNamed(paths::kStreamName)), paths::kImageQuality}) + u"/";
const std::u16string kSmoothLine = kStreamQuality + paths::kSmoothLine + u"/";

} // namespace

// The group path covers all choices of a setting, and adding the text test narrows it to the
// wanted one. If that selection fails, the result is E_FAIL and nothing is sent.
HRESULT NHScannerQTModule::SelectImageQualityValue(const std::u16string& strGroupXPath,
                                                   const std::u16string& strValue) {
    MSXML6StoreSTL store;
    const HRESULT hr = FetchSupported(store);
    if (hr != S_OK) {
        return hr;
    }
    if (!SelectEnumValue(&store, strGroupXPath, strGroupXPath + paths::TextIs(strValue))) {
        return E_FAIL;
    }
    return SendDocument(store, false);
}

void NHScannerQTModule::on_m_chkAutoBrightness_toggled(bool bChecked) {
    if (SelectImageQualityValue(kStreamQuality + paths::kAutoBrightness + paths::kEachChoice,
                                bChecked ? u"On" : u"Off") == S_OK) {
        emit moduleSettingsHaveChangedCapability(this, 0x8076);
    }
}

void NHScannerQTModule::on_m_chkSmoothLines_toggled(bool bChecked) {
    if (SelectImageQualityValue(kSmoothLine + paths::kIsEnabled + paths::kEachChoice,
                                bChecked ? u"On" : u"Off") == S_OK) {
        emit moduleSettingsHaveChanged(this);
    }
}

void NHScannerQTModule::on_m_cbxSmoothLinesPixelType_currentIndexChanged(int iIndex) {
    // The order must match the indices that FillSmoothLines sets.
    const char16_t* const pszType = iIndex == 0 ? u"Black" : iIndex == 1 ? u"White" : u"Both";
    if (SelectImageQualityValue(kSmoothLine + paths::kSmoothLinePixelType + paths::kEachChoice, pszType) ==
        S_OK) {
        emit moduleSettingsHaveChanged(this);
    }
}

void NHScannerQTModule::on_m_cbxSmoothLinesPattern_currentIndexChanged(int iIndex) {
    MSXML6StoreSTL store;
    if (FetchSupported(store) != S_OK) {
        return;
    }
    // The list counts from 0 and the document from 1, so index 1 is stored as "2". Digits are
    // plain ASCII, so copying them char by char gives valid UTF-16.
    const std::string strPattern = std::to_string(iIndex + 1);
    if (!SetNodesText(&store, kSmoothLine + paths::RangeValueOf(paths::kSmoothLinePattern),
                      std::u16string(strPattern.begin(), strPattern.end()))) {
        return;
    }
    SendDocument(store, true);
}

// No form carries an emphasis combo box; the slot stays for hosts that invoke it by name.
void NHScannerQTModule::on_m_cbxScnrImgImageEmphasis_currentIndexChanged(int iIndex) {
    MSXML6StoreSTL store;
    if (FetchSupported(store) != S_OK) {
        return;
    }
    // The position in this table is the list index, so index 5 stands for "15".
    const char16_t* const values[] = {u"0", u"1", u"2", u"3", u"4", u"15"};
    int iPosition = 0;
    for (const char16_t* pszValue : values) {
        const std::u16string strXPath =
            paths::Anywhere(paths::ItemNamed(paths::kStreamName)) + paths::IsSet() + u"/" +
            paths::Join({paths::kImageQuality, paths::kImageEmphasis}) + paths::EnumValue(pszValue);
        // Every choice is written, the chosen one true and the others false, so the former one
        // does not stay current. A failure returns before sending and drops the half-marked
        // document.
        if (!store.GoRoot() || !store.SelectNode(strXPath.c_str()) ||
            !store.SetAttribute(paths::kIsCurrentAttribute,
                                iPosition == iIndex ? paths::kTrue : paths::kFalse)) {
            return;
        }
        ++iPosition;
    }
    SendDocument(store, true);
}

// The label shows the position as a percentage of the slider's range; a range of one position
// has none, and shows the bottom.
static QString BrightnessPercent(const QSlider* pSlider, int iValue) {
    // For a range of -20 to 20, position 4 gives 24 * 100 / 40 = 60%.
    const int iSpan = pSlider->maximum() - pSlider->minimum();
    return QStringLiteral("%1%").arg(iSpan > 0 ? (iValue - pSlider->minimum()) * 100 / iSpan : 0);
}

void NHScannerQTModule::on_m_sldrASBrightness_sliderReleased() {
    QSlider* const pSlider = m_ImageUi.m_sldrASBrightness;
    m_ImageUi.m_lblASBrightnessVal->setText(BrightnessPercent(pSlider, pSlider->value()));
    QueueSliderWrite(paths::Anywhere(paths::RangeValueOf(paths::kTextBrightness)), pSlider->value(), true);
}

void NHScannerQTModule::on_m_sldrASBrightness_valueChanged(int iValue) {
    m_ImageUi.m_lblASBrightnessVal->setText(BrightnessPercent(m_ImageUi.m_sldrASBrightness, iValue));
    // During a drag only the label follows, and the release queues one write. Keyboard and wheel
    // changes have no release, so they are queued here.
    if (!m_ImageUi.m_sldrASBrightness->isSliderDown()) {
        on_m_sldrASBrightness_sliderReleased();
    }
}
