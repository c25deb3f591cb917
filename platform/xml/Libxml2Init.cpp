#include "platform/xml/Libxml2Init.h"

#include <libxml/parser.h>

#include <mutex>

namespace platform::xml::detail {

void EnsureLibxml2Initialised() {
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

} // namespace platform::xml::detail
