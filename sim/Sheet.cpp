#include "sim/Sheet.h"

namespace sim {

Sheet MakeSheet(Bytes front, Bytes back) {
    Sheet sheet;
    sheet.front.main.data = std::move(front);
    sheet.back.main.data = std::move(back);
    return sheet;
}

} // namespace sim
