// The store of the engine's supported-settings document and of its working copies. A working copy
// is made from the parsed document node by node: writing the document out as text and parsing that
// again costs many times more, and the engine makes one for every client's settings.
#pragma once

#include "support/xmlstore/MSXML6StoreBSTR.h"

class CSettingsDocumentStore : public MSXML6StoreBSTR {
public:
    // Whether the store holds a document with a document element, the one a copy can be made of.
    bool HasDocumentElement() const;
    // A new document holding a copy of each of source's top-level nodes, in order; the store has no
    // position afterwards, as after a load. False, the store then without document, when there is
    // nothing to copy or a copy failed.
    bool LoadCopyOf(const CSettingsDocumentStore& source);
};
