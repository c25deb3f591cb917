// Smart pointers for the raster memory manager's interfaces: each holds one reference and
// releases it when it goes.
#pragma once

#include "interfaces/RasterMemoryManager.h"
#include "platform/comsupp/com_ptr.h"

_COM_SMARTPTR_TYPEDEF(IVBuffer, IID_IVBuffer);
_COM_SMARTPTR_TYPEDEF(IRasterBlocks, IID_IRasterBlocks);
_COM_SMARTPTR_TYPEDEF(IRasterBlock, IID_IRasterBlock);
