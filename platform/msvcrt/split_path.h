// The C run time's splitting of a path into drive, folder, file name and extension.
#pragma once

#include <cstddef>

#include "platform/winapi/types.h"

using errno_t = int;

// Each part goes to its buffer when the buffer is given; a buffer and its size are either both
// given or both null/0. Returns 0; EINVAL for a null path or a buffer without size (or the
// reverse); ERANGE when a part does not fit its buffer. On failure every given buffer is emptied.
// Failures are returned, never raised: there is no invalid-parameter handler.
errno_t _wsplitpath_s(const WCHAR* path, WCHAR* drive, std::size_t driveNumberOfElements, WCHAR* dir,
                      std::size_t dirNumberOfElements, WCHAR* fname, std::size_t nameNumberOfElements,
                      WCHAR* ext, std::size_t extNumberOfElements);
