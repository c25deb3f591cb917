// Lengths between thousandths of an inch (the documents' unit) and the ruler's units.
#include <cmath>
#include <limits>

#include "ui/cfgpanel/pages/NHScannerQTModule.h"

double NHScannerQTModule::fromMils(ULONG ulMils, RulerUnits units) const {
    switch (units) {
    case RulerCentimeters:
        return static_cast<double>(ulMils) * 2.54 / 1000;
    case RulerMillimeters:
        return static_cast<double>(ulMils) * 25.4 / 1000;
    default:
        return static_cast<double>(ulMils) / 1000;
    }
}

// Truncated toward zero, after a product that lies a rounding error below a whole number (0.3 in
// as 299.99999...) has been taken as that number; values outside what a ULONG holds are clamped.
ULONG NHScannerQTModule::toMils(double dValue, RulerUnits units) const {
    double dMils = units == RulerCentimeters   ? dValue * 1000 / 2.54
                   : units == RulerMillimeters ? dValue * 1000 / 25.4
                                               : dValue * 1000;
    if (!(dMils > 0)) {
        return 0;
    }
    const double dNearest = std::nearbyint(dMils);
    if (std::fabs(dMils - dNearest) < 1e-6 * std::fmax(1.0, dNearest)) {
        dMils = dNearest;
    }
    constexpr double kLargest = static_cast<double>(std::numeric_limits<ULONG>::max());
    return dMils >= kLargest ? std::numeric_limits<ULONG>::max() : static_cast<ULONG>(std::trunc(dMils));
}

QString NHScannerQTModule::toString(RulerUnits units) const {
    switch (units) {
    case RulerInches:
        return tr("in");
    case RulerCentimeters:
        return tr("cm");
    case RulerMillimeters:
        return tr("mm");
    case RulerPixels:
        return tr("px");
    }
    return QString();
}
