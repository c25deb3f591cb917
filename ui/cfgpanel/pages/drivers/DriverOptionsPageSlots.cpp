// The driver-options page's slots: every option marks the page changed for the property-sheet
// host; the WIA 1.0 emulation, which changes how the WIA driver behaves, is confirmed first.
#include <QCheckBox>
#include <QMessageBox>

#include "ui/cfgpanel/module/NHScannerQTModuleBase.h"

void CNHScannerQTModuleBase::on_m_chkDriversLock_stateChanged(int) {
    MarkPageChanged();
}

void CNHScannerQTModuleBase::on_m_cbxDriversProfile_currentIndexChanged(int) {
    MarkPageChanged();
}

void CNHScannerQTModuleBase::on_m_chkDriversTWAINAutoXfer_stateChanged(int) {
    MarkPageChanged();
}

void CNHScannerQTModuleBase::on_m_chkDriversTWAINAutoClose_stateChanged(int) {
    MarkPageChanged();
}

void CNHScannerQTModuleBase::on_m_chkDriversTWAINForceUILess_stateChanged(int) {
    MarkPageChanged();
}

void CNHScannerQTModuleBase::on_m_chkDriversTWAINProfileOverrides_stateChanged(int) {
    MarkPageChanged();
}

void CNHScannerQTModuleBase::on_m_chkDriversTWAINFailOpenNotPresent_stateChanged(int) {
    MarkPageChanged();
}

void CNHScannerQTModuleBase::on_m_chkDriversTWAINEndUserCompression_stateChanged(int) {
    MarkPageChanged();
}

void CNHScannerQTModuleBase::on_m_chkDriversTWAINRememberCompression_stateChanged(int) {
    MarkPageChanged();
}

void CNHScannerQTModuleBase::on_m_chkDriversTWAINUnsupportedErr_stateChanged(int) {
    MarkPageChanged();
}

void CNHScannerQTModuleBase::on_m_chkDriversDefaultWIAUI_stateChanged(int) {
    MarkPageChanged();
}

// Anything but Yes (No, Escape) sets the box back; that runs this slot again, which then finds the loaded
// value and stops.
void CNHScannerQTModuleBase::on_m_chkDriversWIA1_stateChanged(int iState) {
    const int iChecked = iState == Qt::Checked ? 1 : 0;
    if (iChecked == m_iSavedWIA10Emulation) {
        return;
    }
    const QMessageBox::StandardButton answer = QMessageBox::information(
        this, tr("Attention!"), tr("This will change WIA driver behaviour. Do you want to continue?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) {
        m_DriversUi.m_chkDriversWIA1->setChecked(iChecked == 0);
        return;
    }
    MarkPageChanged();
}
