// The default table of capabilities, each made by its kind (listed, flag, ranged, fixed, resolution), and
// TestCapabilities: settings applied, lookups, resets, current values and what each allows.
#include "tools/standins/twainds/TestCapabilities.h"

#include <algorithm>
#include <cmath>

#include "interfaces/TwainCustom.h"

namespace test_twainds {
namespace {

// Builds the table of capabilities once, when a TestCapabilities is constructed, and answers every
// later question by searching it. Small factories fill the entries, DefaultTable gathers them and
// copies each current value into the defaults, and Apply then lays the configured settings over
// the result. ResetAll therefore goes back to the configured values where there are any, not to
// the built-in ones. All values are doubles whatever their item type. SetCurrent stores without
// checking, so the caller has to ask Allows first.
TestCapability Listed(TW_UINT16 cap, TW_UINT16 itemType, double current, std::vector<double> allowed) {
    TestCapability capability;
    capability.cap = cap;
    capability.itemType = itemType;
    capability.current = {current};
    capability.allowed = std::move(allowed);
    return capability;
}

TestCapability Flag(TW_UINT16 cap, bool current) {
    return Listed(cap, TWTY_BOOL, current ? 1 : 0, {0, 1});
}

// Leaves `allowed` empty, since the range form is judged by minimum and maximum alone. The step
// stays at 1, the default of the struct.
TestCapability Ranged(TW_UINT16 cap, TW_UINT16 itemType, double current, double minimum, double maximum) {
    TestCapability capability;
    capability.cap = cap;
    capability.itemType = itemType;
    capability.form = CapForm::Range;
    capability.current = {current};
    capability.minimum = minimum;
    capability.maximum = maximum;
    return capability;
}

// Starts from Listed so that the value is also the single allowed one, then switches to the
// one-value form, which makes even MSG_GET answer with a single item instead of a list.
TestCapability Fixed(TW_UINT16 cap, TW_UINT16 itemType, double value, CapUnits units) {
    TestCapability capability = Listed(cap, itemType, value, {value});
    capability.form = CapForm::OneValue;
    capability.units = units;
    capability.readOnly = true;
    return capability;
}

// Starts at 200 dots per inch within 50 to 1200. The units mark makes the container code convert
// current, limits and step when ICAP_UNITS is not inches.
TestCapability Resolution(TW_UINT16 cap) {
    TestCapability capability = Ranged(cap, TWTY_FIX32, 200, 50, 1200);
    capability.units = CapUnits::Resolution;
    return capability;
}

std::vector<TestCapability> DefaultTable() {
    std::vector<TestCapability> caps = {
        Ranged(CAP_XFERCOUNT, TWTY_INT16, -1, -1, 32767),
        Listed(ICAP_COMPRESSION, TWTY_UINT16, TWCP_NONE, {TWCP_NONE, TWCP_JPEG}),
        Listed(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_BW, {TWPT_BW, TWPT_GRAY, TWPT_RGB}),
        Listed(ICAP_UNITS, TWTY_UINT16, TWUN_INCHES,
               {TWUN_INCHES, TWUN_CENTIMETERS, TWUN_PICAS, TWUN_POINTS, TWUN_TWIPS, TWUN_MILLIMETERS}),
        Listed(ICAP_XFERMECH, TWTY_UINT16, TWSX_NATIVE, {TWSX_NATIVE, TWSX_MEMORY}),
        Flag(CAP_FEEDERENABLED, true),
        Fixed(CAP_FEEDERLOADED, TWTY_BOOL, 1, CapUnits::None),
        Flag(CAP_AUTOFEED, true),
        Flag(CAP_INDICATORS, true),
        Flag(CAP_DUPLEXENABLED, false),
        Flag(CAP_AUTOMATICSENSEMEDIUM, false),
        Listed(CAP_DOUBLEFEEDDETECTIONRESPONSE, TWTY_UINT16, TWDP_STOP,
               {TWDP_STOP, TWDP_STOPANDWAIT, TWDP_SOUND, TWDP_DONOTIMPRINT}),
        Ranged(ICAP_BRIGHTNESS, TWTY_FIX32, 0, -1000, 1000),
        Ranged(ICAP_CONTRAST, TWTY_FIX32, 0, -1000, 1000),
        Listed(ICAP_FILTER, TWTY_UINT16, TWFT_NONE, {TWFT_RED, TWFT_GREEN, TWFT_BLUE, TWFT_NONE}),
        Fixed(ICAP_PHYSICALWIDTH, TWTY_FIX32, 8.5, CapUnits::Length),
        Fixed(ICAP_PHYSICALHEIGHT, TWTY_FIX32, 14, CapUnits::Length),
        Fixed(ICAP_MINIMUMWIDTH, TWTY_FIX32, 2, CapUnits::Length),
        Fixed(ICAP_MINIMUMHEIGHT, TWTY_FIX32, 2, CapUnits::Length),
        Fixed(ICAP_XNATIVERESOLUTION, TWTY_FIX32, 600, CapUnits::Resolution),
        Fixed(ICAP_YNATIVERESOLUTION, TWTY_FIX32, 600, CapUnits::Resolution),
        Resolution(ICAP_XRESOLUTION),
        Resolution(ICAP_YRESOLUTION),
        Listed(ICAP_ROTATION, TWTY_FIX32, 0, {0, 90, 180, 270}),
        Ranged(ICAP_THRESHOLD, TWTY_FIX32, 128, 0, 255),
        Listed(ICAP_BITDEPTH, TWTY_UINT16, 8, {8, 16}),
        Listed(ICAP_BITDEPTHREDUCTION, TWTY_UINT16, TWBR_THRESHOLD,
               {TWBR_THRESHOLD, TWBR_HALFTONE, TWBR_CUSTHALFTONE, TWBR_DIFFUSION, TWBR_DYNAMICTHRESHOLD}),
        Ranged(ICAP_AUTODISCARDBLANKPAGES, TWTY_INT32, TWBP_DISABLE, TWBP_DISABLE, 10000000),
        Listed(ICAP_NOISEFILTER, TWTY_INT32, 0, {0, 1}),
        Listed(ICAP_OVERSCAN, TWTY_UINT16, TWOV_NONE, {TWOV_NONE, TWOV_AUTO}),
        Flag(ICAP_AUTOMATICBORDERDETECTION, false),
        Flag(ICAP_AUTOMATICDESKEW, false),
        Flag(ICAP_AUTOMATICROTATE, false),
        Flag(ICAP_AUTOMATICLENGTHDETECTION, false),
        Flag(ICAP_AUTOMATICCOLORENABLED, false),
        Flag(CUSTCAP_MIRROR, false),
        Listed(CUSTCAP_EDGECLEANUP, TWTY_INT32, 0, {0, 1}),
        Flag(CUSTCAP_LONGDOCUMENT, false),
        Flag(CUSTCAP_LONGDOCUMENT2, false),
        Ranged(CUSTCAP_ENDORSER, TWTY_UINT16, 0, 0, 65535),
        Listed(CUSTCAP_VRSMODE, TWTY_UINT16, 0, {0, 1, 2}),
        Flag(CUSTCAP_VRSENABLED, false),
        Flag(CUSTCAP_JPEG, false),
        Flag(CUSTCAP_FLIPBACKSIDE, false),
    };

    // Listed gives the enumeration form; the array form set after it makes BuildContainer send the
    // current values, not the allowed ones, for every message.
    TestCapability doubleFeed = Listed(CAP_DOUBLEFEEDDETECTION, TWTY_UINT16, TWDF_ULTRASONIC,
                                       {TWDF_ULTRASONIC, TWDF_BYLENGTH, TWDF_INFRARED});
    doubleFeed.form = CapForm::Array;
    caps.push_back(doubleFeed);

    // The current value 0 is an index into `texts`, so it selects "Bayer". The numeric list is
    // empty, hence Allows refuses every number for this entry.
    TestCapability halftones = Listed(ICAP_HALFTONES, TWTY_STR32, 0, {});
    halftones.texts = {"Bayer", "Halftone"};
    caps.push_back(halftones);

    // The item type stays at the struct's default, TWTY_UINT16, which fits capability ids.
    TestCapability supported;
    supported.cap = CAP_SUPPORTEDCAPS;
    supported.form = CapForm::Array;
    supported.readOnly = true;
    for (const TestCapability& capability : caps) {
        supported.current.push_back(capability.cap);
    }
    // The loop above ran before this entry joined the table, so its own id has to be added by
    // hand. A capability pushed after that loop would be missing from the list.
    supported.current.push_back(CAP_SUPPORTEDCAPS);
    caps.push_back(supported);

    // Has to come after the last push_back: an entry added later would have empty defaults, and
    // ResetAll would then empty its current values.
    for (TestCapability& capability : caps) {
        capability.defaults = capability.current;
    }
    return caps;
}

} // namespace

TestCapabilities::TestCapabilities() : m_caps(DefaultTable()) {}

// Settings are taken in order, so a later one for the same capability replaces the earlier value.
// Ids that the table lacks are skipped. The value is stored as given, without a look at `readOnly`
// or Allows, so that a configuration can also change a fixed capability.
void TestCapabilities::Apply(const std::vector<TestCapSetting>& settings) {
    for (const TestCapSetting& setting : settings) {
        TestCapability* capability = Find(setting.cap);
        if (capability == nullptr) {
            continue;
        }
        capability->current = {setting.current};
        // The configured value becomes the default too; otherwise the first ResetAll would undo
        // the setting.
        capability->defaults = capability->current;
        if (!setting.allowed.empty()) {
            capability->allowed = setting.allowed;
            // A list has to replace the range form, because Allows looks only at the limits of a
            // range. With 200 and 300 listed for a resolution, 250 would still pass as lying
            // between 50 and 1200.
            if (capability->form == CapForm::Range) {
                capability->form = CapForm::Enumeration;
            }
        }
        // Comes last so that it wins over the enumeration form chosen above.
        if (setting.oneValue) {
            capability->form = CapForm::OneValue;
        }
    }
}

// Returns a pointer into `m_caps`, or null for an unknown id. It stays valid while the table lives
// unchanged, as no method adds or removes entries after construction.
TestCapability* TestCapabilities::Find(TW_UINT16 cap) {
    const auto found = std::find_if(m_caps.begin(), m_caps.end(), [cap](const TestCapability& capability) {
        return capability.cap == cap;
    });
    return found != m_caps.end() ? &*found : nullptr;
}

void TestCapabilities::ResetAll() {
    for (TestCapability& capability : m_caps) {
        capability.current = capability.defaults;
    }
}

// Searches by itself because Find is not const. An unknown capability and an empty value list both
// give 0, which a caller cannot tell from a real 0.
double TestCapabilities::Current(TW_UINT16 cap) const {
    for (const TestCapability& capability : m_caps) {
        if (capability.cap == cap) {
            return capability.current.empty() ? 0 : capability.current.front();
        }
    }
    return 0;
}

// Replaces the whole list by one value, also for an array capability. An unknown id is ignored.
void TestCapabilities::SetCurrent(TW_UINT16 cap, double value) {
    if (TestCapability* capability = Find(cap)) {
        capability->current = {value};
    }
}

bool TestCapabilities::Allows(const TestCapability& capability, double value) {
    // Values that come back from fixed point and unit conversion are not exact: 8.5 inches is
    // 215.9 mm, is sent as about 215.899994 and returns as about 8.4999998.
    constexpr double kTolerance = 0.01;
    if (capability.form == CapForm::Range) {
        return value >= capability.minimum - kTolerance && value <= capability.maximum + kTolerance;
    }
    return std::any_of(capability.allowed.begin(), capability.allowed.end(),
                       [value](double allowed) { return std::fabs(allowed - value) <= kTolerance; });
}

// The factor follows the current ICAP_UNITS, so a change of units affects the very next container.
// With twips, 8.5 inches become 8.5 * 1440 = 12240. Inches, and values without a case, use 1.
double TestCapabilities::UnitsPerInch() const {
    switch (static_cast<TW_UINT16>(Current(ICAP_UNITS))) {
    case TWUN_CENTIMETERS:
        return 2.54;
    case TWUN_PICAS:
        return 6;
    case TWUN_POINTS:
        return 72;
    case TWUN_TWIPS:
        return 1440;
    case TWUN_MILLIMETERS:
        return 25.4;
    // The size of a pixel depends on the resolution: at 200 dots per inch, one inch is 200 units.
    // The horizontal resolution serves for both directions.
    case TWUN_PIXELS:
        return Current(ICAP_XRESOLUTION);
    default:
        return 1;
    }
}

} // namespace test_twainds
