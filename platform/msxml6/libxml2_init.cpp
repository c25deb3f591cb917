// libxml2's parser set-up, run once per process.
#include "platform/msxml6/libxml2_init.h"

#include <libxml/parser.h>

#include <mutex>

namespace platform::xml::detail {

void EnsureLibxml2Initialised() {
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

} // namespace platform::xml::detail
