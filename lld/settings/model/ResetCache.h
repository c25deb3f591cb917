// The results of the process's last settings resets, so that a reset with the same inputs copies
// the result instead of deriving it again: loading a built-in document, hiding document sources by
// the registry switches, merging the device values and pruning the current settings take many
// times longer than a copy, and the driver resets its settings on every open of the scanner.
//
// An entry is found only by every input of the derivation: the document text, the registry's
// DisableButtons bits and what the engine's ApplyNvData reads, which the engine writes out as one
// text (NvDataInputs.cpp). Entries are kept for the process's life, a few at most.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "lld/settings/model/SettingsDocumentStore.h"
#include "platform/atl/ccombstr.h"
#include "platform/winapi/types.h"

struct ResetInputs {
    std::u16string strDocument;
    DWORD dwDisableButtons = 0;
    std::u16string strNvData;

    bool operator==(const ResetInputs&) const = default;
};

class CResetCache {
public:
    // One for every reset of the process; scanners may be reset on several threads.
    static CResetCache& Process();

    // Copies what the reset with these inputs left into document, current text and the engine's
    // own outputs (NvDataOutputs); false when no such reset is kept or the copy failed (the document
    // may then be left empty, for the caller derives it afresh).
    bool Find(const ResetInputs& inputs, CSettingsDocumentStore& document, CComBSTR& bstrCurrent,
              std::u16string& strOutputs);
    // Keeps a copy of a reset's result, in place of the oldest entry when the cache is full.
    void Keep(const ResetInputs& inputs, const CSettingsDocumentStore& document, const CComBSTR& bstrCurrent,
              const std::u16string& strOutputs);
    // Forgets every entry.
    void Clear();
    std::size_t Size();

private:
    // The built-in documents are two; room for both with either setting of the switches.
    static constexpr std::size_t kMaxEntries = 4;

    struct Entry {
        ResetInputs inputs;
        CSettingsDocumentStore document;
        CComBSTR bstrCurrent;
        std::u16string strOutputs;
    };

    std::mutex m_Mutex;
    std::vector<std::unique_ptr<Entry>> m_Entries; // the most recent last
};
