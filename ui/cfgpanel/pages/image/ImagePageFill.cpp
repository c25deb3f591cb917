// The image page's fill: automatic brightness, smooth lines and text brightness of the feeder's
// streams from the supported-settings document, and the tool tip that names the setting that
// blocks an option.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

#include <initializer_list>
#include <optional>
#include <vector>

#include "interfaces/SettingsDocumentPaths.h"
#include "support/xmlstore/MSXML6StoreSTL.h"
#include "ui/cfgpanel/module/SettingsDocumentReader.h"
#include "ui/cfgpanel/module/SettingsStoreRoutines.h"
#include "ui/cfgpanel/pages/NHScannerQTModule.h"

namespace {

namespace paths = settings_paths;

// Fills three groups of image controls from one freshly fetched document. UpdateImgSettings
// fetches it, blocks the controls' signals and runs ImagePageFill, whose steps share one reader
// over that store. The smooth-lines and text-brightness steps first ask whether a feeder stream
// has the setting at all, then look at the selected stream and the stream in use, and hide,
// disable or fill the controls accordingly. A successful Select sets the node that later attribute
// reads use, so those reads must follow it directly.
const std::u16string kImageSource = paths::ItemNamed(paths::kImageSourceName);
const std::u16string kStream = paths::ItemNamed(paths::kStreamName);
const std::u16string kAdf = paths::Anywhere(paths::kFeeder);
// Leads to the feeder's stream in use. The page length and resolution are looked up below it, so
// they belong to the stream that is set and not to the first one listed.
const std::u16string kImageAdfSetStream =
    kAdf + paths::Anywhere(paths::ItemNamed(paths::kImageSourceName, u'\'')) + paths::IsSet(u'\'') +
    paths::Anywhere(paths::ItemNamed(paths::kStreamName, u'\'')) + paths::IsSet(u'\'');
// Carries no predicate for the stream in use or the selected one, so it matches the image quality
// of any feeder stream. That makes it the test for whether the feeder has a setting at all.
const std::u16string kAdfStreamQuality = kAdf + paths::Anywhere(paths::Join({kStream, paths::kImageQuality}));
// The stream the host selected, and the stream in use, of the source and side in use.
// The stream quality below the document source, image source and stream that the predicate picks.
std::u16string StreamQualityOf(const std::u16string& strPicked) {
    // The same predicate is repeated on the document source, the image source and the stream. A
    // stream that is picked below a source that is not picked therefore does not match.
    return paths::Anywhere(paths::Join({paths::kDocumentSourceList, paths::kItem})) + strPicked +
           paths::Anywhere(kImageSource) + strPicked + paths::Anywhere(kStream) + strPicked + u"/" +
           paths::kImageQuality;
}

// The two paths answer different questions. A setting missing below the selected stream calls for
// another choice by the user, while one missing below the set stream may be blocked by another
// option, which BlockingTip then names.
const std::u16string kSelectedStreamQuality = StreamQualityOf(paths::IsSelected(u'\''));
const std::u16string kSetStreamQuality = StreamQualityOf(paths::IsSet(u'\''));
// Names no source or stream, so the search for a blocking item covers the whole document.
const std::u16string kBlockingItem =
    paths::Anywhere(paths::Join({paths::kStreamRequestOption, paths::kList, paths::kItem}));

// Only ever switches widgets off. A branch that makes a control usable again must enable it and
// replace its tool tip itself.
void Disable(std::initializer_list<QWidget*> widgets, const QString& strTip) {
    for (QWidget* pWidget : widgets) {
        pWidget->setEnabled(false);
        pWidget->setToolTip(strTip);
    }
}

} // namespace

// The name picks the base sentence, then the reason extends or replaces it. For example,
// EdgeCleanup with SplitLongDocLimit gives the "Clean up edges" sentence followed by the "Split
// long document" one, while HoleRemoval with Resolution drops the base sentence for the one about
// margin holes or resolution. Each result ends with the hint about the help file.
QString NHScannerQTModule::KeenixDependenceToTooltip(std::u16string name, std::u16string reason) {
    // The table is built once and keeps the untranslated literals. QT_TR_NOOP only marks them for
    // extraction, and tr() translates the chosen one at each call, so a language change is not
    // frozen out.
    static const struct {
        const char16_t* pszName;
        const char* pszText;
    } kBlockers[] = {
        {u"ImageSourceSettingsMode", QT_TR_NOOP("Select \"Sides identical\" to enable this option")},
        {u"StreamModes", QT_TR_NOOP("Deselect \"Multi-stream\" to enable this option")},
        {paths::kFilters, QT_TR_NOOP("Deselect \"Custom color dropout\" to enable this option")},
        {u"HoleRemoval", QT_TR_NOOP("Deselect \"Fill margin holes\" to enable this option")},
        {u"MultiFrames", QT_TR_NOOP("Remove all but one region in the Preview window to enable this option")},
        {paths::kWhiteFromPaper,
         QT_TR_NOOP("Deselect \"Initialize white level from document\" to enable this option")},
        {paths::kResolutions, QT_TR_NOOP("Use resolutions between 100 and 600 to enable this option")},
        {u"EdgeCleanup", QT_TR_NOOP("Deselect \"Clean up edges\" to enable this option")},
        {paths::kAutoColor, QT_TR_NOOP("Deselect \"Automatic\" to enable this option")},
        {paths::kBackgroundRemoval, QT_TR_NOOP("Deselect \"Remove background\" to enable this option")},
        {paths::kSmoothBackground, QT_TR_NOOP("Deselect \"Smooth background\" to enable this option")},
        {paths::kAutoCrop, QT_TR_NOOP("Deselect \"Crop to original\" to enable this option")},
        {paths::kStraighten, QT_TR_NOOP("Deselect \"Straighten image\" to enable this option")},
        {paths::kRotations, QT_TR_NOOP("Deselect \"Rotate image\" to enable this option")},
        {paths::kDiscardBlankPages, QT_TR_NOOP("Deselect \"Skip blank originals\" to enable this option")},
        {paths::kAlternateSides, QT_TR_NOOP("Deselect \"Flip back side\" to enable this option")},
    };
    // Stays in place for a name the table does not hold, including the empty name that BlockingTip
    // passes when the attribute is missing.
    QString strTip = tr("This option is not available with the current settings");
    for (const auto& blocker : kBlockers) {
        if (name == blocker.pszName) {
            strTip = tr(blocker.pszText);
            break;
        }
    }
    // The first two additions begin with a full stop because the base sentences end without one.
    // The Resolution case assigns instead of appending, so the name no longer matters there.
    if (reason == u"SplitLongDocLimit") {
        strTip += tr(". Or deselect \"Split long document\" to enable this option.");
    } else if (reason == u"OutOfLineLimit") {
        strTip += tr(". Or decrease the resolution and/or the page length to enable this option.");
    } else if (reason == u"Resolution") {
        strTip = tr("Deselect \"Fill margin holes\" or increase the resolution to enable this option");
    }
    return strTip + tr("<BR>Or launch the TWAIN help file for additional information.");
}

namespace {

// One fill of the image page over one fetched document: a step for each group of controls.
class ImagePageFill {
public:
    // Keeps references only, so the module, store, reader and form must outlive the fill.
    // UpdateImgSettings meets this by running it as a temporary.
    ImagePageFill(NHScannerQTModule& module, MSXML6StoreSTL& store, SettingsDocumentReader& reader,
                  Ui::NHScannerQTModuleImagePanel& form)
        : m_Module(module), m_Store(store), m_Reader(reader), ui(form) {}

    // Each step selects the nodes it needs itself, so none depends on where the previous one left
    // the reader.
    void Run() {
        FillAutoBrightness();
        FillSmoothLines();
        FillTextBrightness();
    }

private:
    // The blocking item's tool tip, when the stream names one.
    std::optional<QString> BlockingTip() {
        // Moves the reader to the blocking item. Call it only when nothing more is to be read from
        // the node selected before.
        if (!m_Reader.Select(kBlockingItem)) {
            return std::nullopt;
        }
        return m_Module.KeenixDependenceToTooltip(m_Reader.Attribute(u"Name").value_or(u""),
                                                  m_Reader.Attribute(u"Reason").value_or(u""));
    }

    void FillAutoBrightness();
    void FillSmoothLines();
    void FillTextBrightness();

    NHScannerQTModule& m_Module;
    // Needed beside the reader because BuildNodeXPath takes the store itself. Both must stand for
    // the same document.
    MSXML6StoreSTL& m_Store;
    SettingsDocumentReader& m_Reader;
    Ui::NHScannerQTModuleImagePanel& ui;
    const QString m_strUnavailable =
        NHScannerQTModule::tr("This option is not available with the current settings");
};

// The first condition that rules the option out decides the tool tip, so the order of the tests
// matters: long-document mode, presence of the setting, page length, then a readable current
// value. Only after these does the box show the document's state.
void ImagePageFill::FillAutoBrightness() {
    QCheckBox* const pAuto = ui.m_chkAutoBrightness;
    const QString strSplitTip =
        NHScannerQTModule::tr("Deselect \"Split long document\" to enable this option");
    const std::u16string strAutoBrightness = kAdfStreamQuality + u"/" + paths::kAutoBrightness;
    // A missing page length or resolution reads as 0.
    const long long llPageLength = m_Reader.Int(kImageAdfSetStream + paths::Anywhere(paths::kFrameLength), 0);
    const long long llResolution =
        m_Reader.Int(kImageAdfSetStream + paths::Anywhere(paths::CurrentOf(paths::kResolutions)), 0);
    // Tests for the value Off rather than for another mode, so a document without a current
    // long-document mode also ends in this branch.
    if (!m_Reader.Exists(kAdf + paths::Anywhere(paths::kLongDocumentMode) + paths::Anywhere(paths::kValue) +
                         paths::IsCurrent(u'\'') + paths::TextIs(u"Off", u'\''))) {
        // Clears the mark as well as disabling the box, since the option cannot be in effect here.
        // The signals are blocked, so this does not send a document through the toggled slot.
        pAuto->setChecked(false);
        Disable({pAuto}, strSplitTip);
    } else if (!m_Reader.Select(strAutoBrightness)) {
        Disable({pAuto}, strSplitTip);
    } else if (const PageLengthLimit limit = ReadPageLengthLimit(m_Reader, llResolution);
               limit.Exceeded(llPageLength)) {
        // The limit comes in two kinds, and the text must fit the one that applied: with
        // bFromLines a lower resolution helps too, otherwise only the page length is named.
        Disable({pAuto}, limit.bFromLines
                             ? NHScannerQTModule::tr(
                                   "Decrease the resolution and/or the page length to enable this option")
                             : NHScannerQTModule::tr(
                                   "This option is not available when the page length exceeds 14 inches"));
        pAuto->setChecked(false);
    } else if (const auto state = m_Reader.Text(strAutoBrightness + paths::kCurrentValue); !state) {
        Disable({pAuto}, strSplitTip);
    } else {
        pAuto->setChecked(*state == u"On");
        // With a single choice there is nothing to switch, so the box shows the current state but
        // is locked. If On is the only choice and is current, it appears checked and greyed.
        if (m_Reader.Choices(strAutoBrightness + paths::kChoices) == 1) {
            Disable({pAuto}, NHScannerQTModule::tr("This option cannot be changed"));
        } else {
            // An earlier fill may have disabled the box, so it must be enabled explicitly.
            pAuto->setEnabled(true);
            pAuto->setToolTip(NHScannerQTModule::tr(
                "Automatically adjust the overall lightness or darkness of the image.<br/>Turning "
                "this feature on will disable custom brightness, contrast, gamma correction, white "
                "level, and black level."));
        }
    }
}

// The check box governs four dependent widgets. Its own state is settled first, and the
// dependents' tool tips are chosen last from whether they ended up enabled.
void ImagePageFill::FillSmoothLines() {
    QCheckBox* const pSmooth = ui.m_chkSmoothLines;
    // The array behind a named initializer list lives as long as the list, so the lambda and the
    // loops below may use it throughout this method.
    const std::initializer_list<QWidget*> smoothParts = {
        ui.m_lblSmoothLinesPixelType, ui.m_cbxSmoothLinesPixelType, ui.m_lblSmoothLinesPattern,
        ui.m_cbxSmoothLinesPattern};
    auto enableSmoothParts = [&](bool bEnabled) {
        for (QWidget* pWidget : smoothParts) {
            pWidget->setEnabled(bEnabled);
        }
    };
    const std::u16string strSmoothLine = std::u16string(u"/") + paths::kSmoothLine;
    // No feeder stream has the setting, so the whole group is hidden rather than greyed.
    if (!m_Reader.Exists(kAdfStreamQuality + strSmoothLine)) {
        pSmooth->hide();
        for (QWidget* pWidget : smoothParts) {
            pWidget->hide();
        }
    } else {
        // The feeder has the setting but the selected stream does not, so the tip asks for a
        // different stream instead of naming a blocking option.
        if (!m_Reader.Exists(kSelectedStreamQuality + strSmoothLine)) {
            pSmooth->setEnabled(false);
            enableSmoothParts(false);
            pSmooth->setToolTip(NHScannerQTModule::tr("Select \"Black & White\" to enable this option"));
        } else if (m_Reader.Select(kSetStreamQuality + strSmoothLine)) {
            // Takes the path of the node just selected as the base for the reads below, so they
            // all concern this one setting.
            const std::u16string strPath = BuildNodeXPath(&m_Store, false, true, true, true);
            if (const auto state = m_Reader.Text(strPath + u"/" + paths::CurrentOf(paths::kIsEnabled))) {
                pSmooth->setChecked(*state == u"On");
                pSmooth->setEnabled(true);
                // Pattern and pixel type are read only while smoothing is on. Otherwise both lists
                // keep the entries they show.
                if (pSmooth->isChecked()) {
                    if (const auto pattern =
                            m_Reader.Text(strPath + u"/" + paths::RangeValueOf(paths::kSmoothLinePattern))) {
                        // The reverse of the pattern slot, which writes the index plus one: index
                        // 1 is written as 2 and comes back here as index 1. Any number other than
                        // 2 shows the first entry.
                        const long long llPattern = LeadingInteger(*pattern);
                        ui.m_cbxSmoothLinesPattern->setCurrentIndex(llPattern == 2 ? 1 : 0);
                    }
                    const std::u16string strPixels =
                        m_Reader.Text(strPath + u"/" + paths::CurrentOf(paths::kSmoothLinePixelType, u'\''))
                            .value_or(u"");
                    // Must match the order in the pixel-type slot: Black 0, White 1, Both 2. A
                    // missing or unknown value shows entry 0.
                    ui.m_cbxSmoothLinesPixelType->setCurrentIndex(strPixels == u"White"  ? 1
                                                                  : strPixels == u"Both" ? 2
                                                                                         : 0);
                }
                enableSmoothParts(pSmooth->isChecked());
                pSmooth->setToolTip(NHScannerQTModule::tr("Clean up the edges of straight lines"));
            } else {
                // The setting exists but has no current enabled value, so there is no state to
                // show or change.
                pSmooth->setEnabled(false);
                enableSmoothParts(false);
                pSmooth->setToolTip(NHScannerQTModule::tr("This option cannot be changed"));
            }
        } else {
            pSmooth->setToolTip(BlockingTip().value_or(m_strUnavailable));
            pSmooth->setEnabled(false);
            enableSmoothParts(false);
        }
        // One label stands for all four parts, because enableSmoothParts switches them together.
        // Qt also reports a widget as disabled when its parent is.
        if (ui.m_lblSmoothLinesPattern->isEnabled()) {
            ui.m_lblSmoothLinesPattern->setToolTip(
                NHScannerQTModule::tr("Select the number of pixels to be removed"));
            ui.m_cbxSmoothLinesPattern->setToolTip(
                NHScannerQTModule::tr("Select the number of pixels to be removed"));
            ui.m_lblSmoothLinesPixelType->setToolTip(
                NHScannerQTModule::tr("Select the color of the pixels to be removed"));
            ui.m_cbxSmoothLinesPixelType->setToolTip(
                NHScannerQTModule::tr("Select the color of the pixels to be removed"));
        } else {
            for (QWidget* pWidget : smoothParts) {
                pWidget->setToolTip(NHScannerQTModule::tr("Select \"Smooth lines\" to enable this option"));
            }
        }
    }
}

// The slider works in steps while the document holds plain values, so range and position are
// divided by the step. The controls are usable only if the set stream has the range and the
// selected stream has both a TextAndGraphics reduction and a text brightness.
void ImagePageFill::FillTextBrightness() {
    QSlider* const pBrightness = ui.m_sldrASBrightness;
    const std::initializer_list<QWidget*> brightnessLabels = {
        ui.m_lblASBrightnessHdr, ui.m_lblASBrightnessVal, ui.m_pxmASBrightnessMin, ui.m_pxmASBrightnessMax};
    // Gives the slider and its labels the same tip and state, so each branch below settles the
    // group with one call.
    auto setGroup = [&](const QString& strTip, bool bEnabled) {
        for (QWidget* pWidget : brightnessLabels) {
            pWidget->setToolTip(strTip);
            pWidget->setEnabled(bEnabled);
        }
        pBrightness->setToolTip(strTip);
        pBrightness->setEnabled(bEnabled);
    };
    const QString strBitDepthTip =
        NHScannerQTModule::tr("Select \"Black & White\" and a threshold with dithering option in the Bit "
                              "depth reduction list to enable this option");
    // XPath contains() matches part of the text, so any current reduction whose value includes
    // TextAndGraphics qualifies.
    const std::u16string strSelectedTextAndGraphics = kSelectedStreamQuality + u"/" +
                                                      paths::CurrentOf(paths::kBitDepthReductions) +
                                                      u"[contains(.,'TextAndGraphics')]";
    const std::u16string strSelectedBrightness =
        kSelectedStreamQuality + u"/" + paths::RangeValueOf(paths::kTextBrightness);
    if (!m_Reader.Exists(kAdfStreamQuality + u"/" + paths::kTextBrightness)) {
        pBrightness->hide();
        for (QWidget* pWidget : brightnessLabels) {
            pWidget->hide();
        }
    } else if (m_Reader.Select(kSetStreamQuality + u"/" + paths::RangeValueOf(paths::kTextBrightness))) {
        // These reads depend on the node the Select above found, so they come before the Exists
        // queries further down.
        const auto minimum = m_Reader.AttributeInt(settings_paths::kMinimumAttribute);
        const auto maximum = m_Reader.AttributeInt(settings_paths::kMaximumAttribute);
        const auto step = m_Reader.AttributeInt(settings_paths::kStepAttribute);
        const auto value = m_Reader.CurrentInt();
        // Tests whether the numbers are present, not whether they are zero: a minimum or value of
        // 0 is valid.
        if (!minimum || !maximum || !step || !value) {
            setGroup(m_strUnavailable, false);
        } else if (m_Reader.Exists(strSelectedTextAndGraphics) && m_Reader.Exists(strSelectedBrightness)) {
            // A step of 0 would divide by zero, so it counts as 1.
            const long long llStep = *step == 0 ? 1 : *step;
            // With minimum -100, maximum 100, step 5 and value 20 the slider runs from -20 to 20
            // and stands at 4, and the label shows (20 + 100) * 100 / 200 = 60%. The range must be
            // set before the value, because Qt clamps a value to the current range.
            pBrightness->setRange(static_cast<int>(*minimum / llStep), static_cast<int>(*maximum / llStep));
            pBrightness->setSingleStep(1);
            pBrightness->setPageStep(1);
            pBrightness->setValue(static_cast<int>(*value / llStep));
            // A range of one value has no percentage; it sits at the bottom.
            const long long llPercent =
                *maximum != *minimum ? (*value - *minimum) * 100 / (*maximum - *minimum) : 0;
            // Set by hand because the blocked valueChanged signal cannot update the label.
            ui.m_lblASBrightnessVal->setText(QStringLiteral("%1%").arg(llPercent));
            setGroup(
                *maximum == *minimum
                    ? NHScannerQTModule::tr("This option cannot be adjusted")
                    : NHScannerQTModule::tr("Adjust the overall lightness or darkness of the document's text "
                                            "region"),
                true);
        } else {
            setGroup(strBitDepthTip, false);
        }
    } else {
        // A blocking option named by the document is the most precise hint and comes first.
        // Without one, the bit-depth tip is used if the selected stream lacks either condition,
        // and the general text otherwise.
        std::optional<QString> tip = BlockingTip();
        if (!tip) {
            tip = !m_Reader.Exists(strSelectedTextAndGraphics) || !m_Reader.Exists(strSelectedBrightness)
                      ? strBitDepthTip
                      : m_strUnavailable;
        }
        setGroup(*tip, false);
    }
}

} // namespace

// Leaves the controls as they are when the form is not built or the document cannot be fetched.
void NHScannerQTModule::UpdateImgSettings() {
    if (!IsImageFormBuilt()) {
        return;
    }
    MSXML6StoreSTL store;
    if (FetchSupported(store) != S_OK) {
        return;
    }
    SettingsDocumentReader reader(store);
    Ui::NHScannerQTModuleImagePanel& ui = m_ImageUi;

    // The programmatic changes below must not run the page's writers.
    std::vector<QSignalBlocker> blockers;
    for (QWidget* pWidget : std::initializer_list<QWidget*>{
             ui.m_chkAutoBrightness, ui.m_chkSmoothLines, ui.m_lblSmoothLinesPixelType,
             ui.m_cbxSmoothLinesPixelType, ui.m_lblSmoothLinesPattern, ui.m_cbxSmoothLinesPattern,
             ui.m_lblASBrightnessHdr, ui.m_lblASBrightnessVal, ui.m_pxmASBrightnessMin, ui.m_sldrASBrightness,
             ui.m_pxmASBrightnessMax}) {
        // Each blocker restores its widget's signals when the vector is destroyed, after the fill.
        // Blockers can be moved, so growth of the vector does not release them early.
        blockers.emplace_back(pWidget);
    }
    ImagePageFill(*this, store, reader, ui).Run();
}
