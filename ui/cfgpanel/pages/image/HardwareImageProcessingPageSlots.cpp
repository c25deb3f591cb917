// The hardware image-processing page's slots: each switch marks the page changed for the
// property-sheet host, which applies it later.
#include "ui/cfgpanel/pages/NHScannerQTModule.h"

// Passes every toggle of the ten hardware switches on to MarkPageChanged and ignores the new
// state, so a box switched off and on again still leaves the page marked. Nothing is written here:
// ApplyHWIPPage writes all ten switches once the page is marked, and UpdateHWIPSettings blocks
// these signals while it loads them.
void NHScannerQTModule::on_m_chkDriverHWIP_ACD_stateChanged(int) {
    MarkPageChanged();
}

void NHScannerQTModule::on_m_chkDriverHWIP_BDR_stateChanged(int) {
    MarkPageChanged();
}

void NHScannerQTModule::on_m_chkDriverHWIP_ColorDrop_stateChanged(int) {
    MarkPageChanged();
}

void NHScannerQTModule::on_m_chkDriverHWIP_CropDeskew_stateChanged(int) {
    MarkPageChanged();
}

void NHScannerQTModule::on_m_chkDriverHWIP_Despeckle_stateChanged(int) {
    MarkPageChanged();
}

void NHScannerQTModule::on_m_chkDriverHWIP_IE_stateChanged(int) {
    MarkPageChanged();
}

void NHScannerQTModule::on_m_chkDriverHWIP_RB_stateChanged(int) {
    MarkPageChanged();
}

void NHScannerQTModule::on_m_chkDriverHWIP_Rotate_stateChanged(int) {
    MarkPageChanged();
}

void NHScannerQTModule::on_m_chkDriverHWIP_BPD_stateChanged(int) {
    MarkPageChanged();
}

void NHScannerQTModule::on_m_chkDriverHWIP_SB_stateChanged(int) {
    MarkPageChanged();
}
