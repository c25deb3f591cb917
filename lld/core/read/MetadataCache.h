// The metadata of a job's chunks, prepared once per side and window: the template filled with
// everything that stays the same for the job (sources, stream, format, geometry) and split where
// the numbers of each chunk go, so that a chunk costs only the joining of its numbers. A prepared
// form is valid for the current settings it was made from and is dropped when they change; it
// serves the next jobs too while the job values it was made with (MetadataJobInputs) stay.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lld/device/records/WindowRecords.h"
#include "platform/oleaut32/bstr.h"
#include "platform/winapi/types.h"
#include "support/xmlstore/MSXML6StoreBSTR.h"

// The numbers that change from chunk to chunk, in no particular order of the text.
enum MetadataSlot : int {
    MetadataPage = 0,
    MetadataImage,
    MetadataLineOffset,
    MetadataNumberOfLines,
    MetadataByteOffset,
    MetadataNumberOfBytes,
    MetadataBytesPerLine,
    MetadataWidth,
    MetadataLength,
    MetadataEstimateImageSize,
    MetadataImageSize,
    MetadataImageFromTheStream,
    kMetadataSlotCount
};

struct MetadataNumbers {
    std::int64_t allValues[kMetadataSlotCount] = {};
};

// What a prepared text takes from the job beyond the current settings and the document source.
struct MetadataJobInputs {
    WindowDescriptor descriptor{}; // the window of the side in use
    BYTE bySourceMode = 0;
    bool bGammaIdentity = true;

    bool operator==(const MetadataJobInputs& other) const;
};

// One prepared text: pieces with a slot between each two.
class CMetadataTemplate {
public:
    // The text that stands for a slot in the document until the chunk's number replaces it.
    static std::u16string Marker(int iSlot);
    // Splits a document text written with the markers; false when a marker is malformed.
    // bJpeg: the stream is transferred as JPEG, which counts the line offset in bytes.
    bool Prepare(const std::u16string& strText, bool bJpeg);
    // The text with the chunk's numbers, as a new BSTR (null when it cannot be allocated).
    BSTR Fill(const MetadataNumbers& numbers) const;
    bool IsJpeg() const { return m_bJpeg; }

private:
    std::vector<std::u16string> m_Pieces;
    std::vector<int> m_Slots;
    std::size_t m_FixedLength = 0;
    bool m_bJpeg = false;
};

class CMetadataCache {
public:
    // Drops everything prepared when the current settings changed (their change count, unless
    // their text stayed the same) or the document source is another one.
    void Validate(ULONG ulSettingsChanges, BSTR bstrCurrentSettings,
                  const std::u16string& strDocumentSourceID);
    // The prepared text for the side and window made with these job values; null when it is
    // still to be prepared.
    const CMetadataTemplate* Find(int iSide, bool bSecondWindow, const MetadataJobInputs& inputs) const;
    const CMetadataTemplate* Store(int iSide, bool bSecondWindow, const MetadataJobInputs& inputs,
                                   CMetadataTemplate prepared);
    // The current settings as a document, parsed once for every side and window prepared from
    // them; null when the text does not parse.
    MSXML6StoreBSTR* Settings(BSTR bstrCurrentSettings);
    void Clear();

private:
    bool m_bValid = false;
    ULONG m_ulSettingsChanges = 0;
    // The current settings the prepared forms were made from.
    std::u16string m_strSettingsText;
    std::u16string m_strDocumentSourceID;
    std::unique_ptr<MSXML6StoreBSTR> m_pSettings;
    struct Prepared {
        MetadataJobInputs inputs;
        CMetadataTemplate text;
    };
    std::unique_ptr<Prepared> m_apPrepared[2][2];
};
