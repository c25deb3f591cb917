// Lengths and resolutions between inches and the data source's units.
#include "buttonhal/TWAINSession.h"

namespace {

struct UnitScale {
    int32_t toInchesMultiplier;
    int32_t toInchesDivisor;
};

// Inches per unit as a fraction; false for pixels and unknown units, which have no fixed size.
bool ScaleOf(TW_UINT16 units, UnitScale* pScale) {
    switch (units) {
    case TWUN_INCHES:
        *pScale = {1, 1};
        return true;
    case TWUN_CENTIMETERS:
        *pScale = {100, 254};
        return true;
    case TWUN_PICAS:
        *pScale = {1, 6};
        return true;
    case TWUN_POINTS:
        *pScale = {1, 72};
        return true;
    case TWUN_TWIPS:
        *pScale = {1, 1440};
        return true;
    case TWUN_MILLIMETERS:
        *pScale = {10, 254};
        return true;
    default:
        return false;
    }
}

// Multiplying keeps the value's kind; dividing makes it fixed point.
CTWAINValue Scaled(CTWAINValue value, int32_t multiplier, int32_t divisor) {
    const CTWAINValue product = multiplier == 1 ? value : value * CTWAINValue::Plain(multiplier);
    return divisor == 1 ? product : product / divisor;
}

} // namespace

CTWAINValue CTWAINSession::ToInches(CTWAINValue value) const {
    UnitScale scale{};
    if (!ScaleOf(m_wUnits, &scale)) {
        return CTWAINValue::Plain(0);
    }
    return Scaled(value, scale.toInchesMultiplier, scale.toInchesDivisor);
}

CTWAINValue CTWAINSession::FromInches(CTWAINValue value) const {
    UnitScale scale{};
    if (!ScaleOf(m_wUnits, &scale)) {
        return CTWAINValue::Plain(0);
    }
    return Scaled(value, scale.toInchesDivisor, scale.toInchesMultiplier);
}
