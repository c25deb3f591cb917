// A chunk's metadata (the driver's Result text, loaded in a store) as a raster-block descriptor.
#pragma once

#include "interfaces/RasterMemoryManager.h"

class CLogClient;
class MSXML6StoreSTL;

// Fills the descriptor from the metadata: the eight format and address texts (each must be
// there; the first one missing ends the copy with a line naming it), then the integers. For the
// first chunk of a block LineOffset and NumberOfLines are the chunk's; a later chunk leaves
// LineOffset and adds its lines. False when a text is missing or the descriptor refused a value;
// *phr then holds E_FAIL or the descriptor's answer. Values set before the failure stay set.
bool CopyMetaToRasterBlock(MSXML6StoreSTL& meta, IRasterBlock* pDescriptor, bool bFirstChunk, CLogClient& log,
                           HRESULT* phr);
