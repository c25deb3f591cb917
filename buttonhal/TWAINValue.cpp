// TWAIN numbers: 16.16 fixed-point conversions and arithmetic that saturates instead of
// wrapping.
#include "buttonhal/TWAINValue.h"

#include <algorithm>
#include <limits>

namespace {

// One whole unit in 16.16 fixed point: 1.5 is held as 98304.
constexpr int64_t kOne = 65536;

int64_t Saturate(__int128 value) {
    return static_cast<int64_t>(std::clamp<__int128>(value, std::numeric_limits<int64_t>::min(),
                                                     std::numeric_limits<int64_t>::max()));
}

// Both numbers of a mixed pair in fixed point.
std::pair<__int128, __int128> Common(const CTWAINValue& a, const CTWAINValue& b) {
    // The pair is widened to 128 bits because scaling a number near the 64-bit limit needs 16 more
    // bits. Only a mixed pair is scaled: plain 3 with fixed 98304 gives 196608 and 98304.
    __int128 x = a.Number();
    __int128 y = b.Number();
    if (a.IsFixed() != b.IsFixed()) {
        (a.IsFixed() ? y : x) *= kOne;
    }
    return {x, y};
}

// Truncates toward zero.
int64_t Quotient(__int128 dividend, __int128 divisor) {
    return divisor == 0 ? 0 : Saturate(dividend / divisor);
}

} // namespace

// Whole carries the sign and Frac adds upward from it: -1.5 arrives as Whole -2 and Frac 32768,
// giving -98304.
CTWAINValue CTWAINValue::FromFix32(TW_FIX32 value) {
    return Fixed(static_cast<int64_t>(value.Whole) * kOne + value.Frac);
}

int32_t CTWAINValue::ToInt32() const {
    // Adding the rounding half would overflow close to the 64-bit maximum, so such numbers are
    // only shifted; the clamp below brings them to the 32-bit maximum either way. -98304 becomes
    // -65536 and then -1, so -1.5 rounds up.
    const int64_t number =
        m_bFixed ? (m_nNumber >= std::numeric_limits<int64_t>::max() - 0x8000 ? m_nNumber >> 16
                                                                              : (m_nNumber + 0x8000) >> 16)
                 : m_nNumber;
    return static_cast<int32_t>(std::clamp<int64_t>(number, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

uint16_t CTWAINValue::ToUInt16() const {
    // Unsigned arithmetic wraps instead of saturating: plain -1 gives 65535.
    const auto low = static_cast<uint32_t>(m_nNumber);
    return m_bFixed ? static_cast<uint16_t>((low + 0x8000u) >> 16) : static_cast<uint16_t>(low);
}

TW_FIX32 CTWAINValue::ToFix32() const {
    const int64_t fixed = std::clamp<int64_t>(m_bFixed ? m_nNumber : Saturate(__int128{m_nNumber} * kOne),
                                              int64_t{std::numeric_limits<int16_t>::min()} * kOne,
                                              int64_t{std::numeric_limits<int16_t>::max()} * kOne + 0xFFFF);
    TW_FIX32 result{};
    // The arithmetic shift rounds down, which keeps Frac non-negative: -98304 splits into -2 and
    // 32768, the form FromFix32 reads back.
    result.Whole = static_cast<TW_INT16>(fixed >> 16);
    result.Frac = static_cast<TW_UINT16>(fixed & 0xFFFF);
    return result;
}

CTWAINValue CTWAINValue::AsFixed() const {
    return m_bFixed ? *this : Fixed(Saturate(__int128{m_nNumber} * kOne));
}

CTWAINValue CTWAINValue::operator+(const CTWAINValue& other) const {
    auto [x, y] = Common(*this, other);
    return {Saturate(x + y), m_bFixed || other.m_bFixed};
}

CTWAINValue CTWAINValue::operator-(const CTWAINValue& other) const {
    auto [x, y] = Common(*this, other);
    return {Saturate(x - y), m_bFixed || other.m_bFixed};
}

CTWAINValue& CTWAINValue::operator+=(const CTWAINValue& other) {
    *this = *this + other;
    return *this;
}

CTWAINValue CTWAINValue::operator*(const CTWAINValue& other) const {
    __int128 product = __int128{m_nNumber} * other.m_nNumber;
    // Two fixed factors carry 65536 twice, so one is shifted out: 98304 times 98304 gives 147456,
    // which is 2.25. A mixed product carries it once already.
    if (m_bFixed && other.m_bFixed) {
        product >>= 16;
    }
    return {Saturate(product), m_bFixed || other.m_bFixed};
}

// The dividend is scaled until exactly one factor of 65536 is left after the division. Plain 3 by
// fixed 1.5 is scaled twice and divided by 98304, giving 131072, or 2.0; fixed by plain needs no
// scaling.
CTWAINValue CTWAINValue::operator/(const CTWAINValue& other) const {
    __int128 dividend = m_nNumber;
    if (!m_bFixed) {
        dividend *= kOne;
    }
    if (other.m_bFixed) {
        dividend *= kOne;
    }
    return Fixed(Quotient(dividend, other.m_nNumber));
}

CTWAINValue CTWAINValue::operator/(int32_t divisor) const {
    const __int128 dividend = m_bFixed ? __int128{m_nNumber} : __int128{m_nNumber} * kOne;
    return Fixed(Quotient(dividend, divisor));
}
