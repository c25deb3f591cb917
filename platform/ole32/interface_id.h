// Which IID belongs to which interface type, for the templates that need it (the smart pointers,
// IUnknown::QueryInterface<Q>). Each interface header specialises InterfaceTraits next to the
// interface, so an interface without an identifier does not compile.
#pragma once

#include "platform/ole32/com_types.h"

namespace platform {

template <class Interface> struct InterfaceTraits;

template <class Interface> constexpr const IID& IidOf() {
    return InterfaceTraits<Interface>::Id();
}

} // namespace platform
