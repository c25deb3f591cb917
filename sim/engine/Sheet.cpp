// MakeSheet and MakeGeneratedSheet: a sheet with images of its own, and a numbered generated one.
#include "sim/engine/Sheet.h"

namespace sim {

Sheet MakeSheet(Bytes front, Bytes back) {
    Sheet sheet;
    sheet.front.main.data = std::move(front);
    sheet.back.main.data = std::move(back);
    return sheet;
}

Sheet MakeGeneratedSheet(unsigned number, bool duplex, DWORD pageLength) {
    Sheet sheet;
    sheet.number = number;
    sheet.duplex = duplex;
    sheet.pageLength = pageLength;
    sheet.back.blank = !duplex;
    return sheet;
}

} // namespace sim
