// What an engine's last ApplyNvData left: the inputs it leaves behind (NvDataInputs, written after
// the run) and the document's text. Run again on the document it left with those inputs, ApplyNvData
// finds every value written and everything it prunes gone, and changes nothing; the driver runs it
// at the start of every scan job, so that run is spared while neither the device nor the document
// changed.
#pragma once

#include <string>

#include "lld/settings/model/ScannerSettingsBase.h"

class CAppliedNvData {
public:
    // Whether the store holds the document the last run left, and these inputs are the ones it left.
    bool Holds(const std::u16string& strInputs, SettingsStore& store) const;
    // Keeps what a run that succeeded, and logged no error, left.
    void Remember(std::u16string strInputs, SettingsStore& store);
    void Forget();

private:
    bool m_bHeld = false;
    std::u16string m_strInputs;
    std::u16string m_strDocument;
};
