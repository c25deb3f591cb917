// The maintenance reminder: once a second the page compares the roller counts it shows with the
// scanner's reminder thresholds and, when one is reached, shows one modeless reminder; one per
// process at most.
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>

#include <cstdint>

#include "ui/cfgpanel/pages/NHScannerQTModule.h"

bool NHScannerQTModule::s_bReminderPending = true;

namespace {

// A count as the page shows it; a text that is no number counts 0.
std::uint64_t ShownCount(const QLabel* pLabel) {
    return pLabel->text().toULongLong();
}

// A threshold of 0 is no threshold: the scanner's own documents carry 0 until one is set, and a
// module that never read the scanner has none.
bool Reached(std::uint64_t uCount, int iThreshold) {
    return iThreshold > 0 && uCount >= static_cast<std::uint64_t>(iThreshold);
}

} // namespace

void NHScannerQTModule::slotTimerElapsed() {
    if (!s_bReminderPending || !m_bRemindersEnabled || !IsConfigFormBuilt() ||
        m_ConfigUi.m_chkScnrCfgWarning->checkState() == Qt::Unchecked) {
        return;
    }
    QLabel* pCleaned = m_ConfigUi.m_lblScnrCfgRollerCleanCtVal;
    QLabel* pReplaced = m_ConfigUi.m_lblScnrCfgRollerReplaceCtVal;
    // Within one page of a threshold the counts are read afresh from the scanner.
    if (Reached(ShownCount(pCleaned) + 1, m_iCleanRollersThreshold) ||
        Reached(ShownCount(pReplaced) + 1, m_iReplaceRollersThreshold)) {
        GetScannerInfo();
    }
    if (Reached(ShownCount(pReplaced), m_iReplaceRollersThreshold)) {
        ShowReminder(
            tr("The rollers need to be replaced"),
            tr("After you have replaced the rollers, click the reset button next to the \"Replaced\" "
               "counter to reset the roller scan count back to 0. This message will no longer be "
               "displayed after you click the reset button."));
    } else if (Reached(ShownCount(pCleaned), m_iCleanRollersThreshold)) {
        ShowReminder(tr("The rollers need to be cleaned"),
                     tr("After you have cleaned the rollers, click the reset button next to the \"Cleaned\" "
                        "counter to reset the roller scan count back to 0. This message will no longer be "
                        "displayed after you click the reset button."));
    }
}

// The box has no parent, so that it stays up beside the host, and blocks nothing (a message box is
// modal unless told); the module deletes it when it goes first, and it deletes itself when closed.
void NHScannerQTModule::ShowReminder(const QString& strTitle, const QString& strText) {
    auto* pBox = new QMessageBox();
    pBox->setAttribute(Qt::WA_DeleteOnClose);
    pBox->setWindowModality(Qt::NonModal);
    pBox->setIcon(QMessageBox::Information);
    pBox->setWindowFlags(Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    pBox->setWindowTitle(strTitle);
    pBox->setText(strText);
    pBox->show();
    m_pReminderBox = pBox;
    s_bReminderPending = false;
}
