// A number as TWAIN capabilities carry it: a plain integer, or a 16.16 fixed-point value (the
// number is then the value times 65536). Mixed arithmetic turns the plain operand into fixed
// point first. Products and conversions saturate instead of wrapping, so a long page at a high
// resolution stays long.
#pragma once

#include <cstdint>

#include "interfaces/Twain.h"

class CTWAINValue {
public:
    constexpr CTWAINValue() = default;
    constexpr CTWAINValue(int64_t number, bool fixed) : m_nNumber(number), m_bFixed(fixed) {}

    static constexpr CTWAINValue Plain(int64_t number) { return {number, false}; }
    static constexpr CTWAINValue Fixed(int64_t number) { return {number, true}; }
    static CTWAINValue FromFix32(TW_FIX32 value);

    int64_t Number() const { return m_nNumber; }
    bool IsFixed() const { return m_bFixed; }

    // Rounded half up when fixed; held to the 32-bit range.
    int32_t ToInt32() const;
    // Rounded half up in 32 bits when fixed, then the low 16 bits.
    uint16_t ToUInt16() const;
    // Fixed: Whole and Frac from the number; plain: Whole is the number, Frac 0. Held to the
    // range TW_FIX32 can hold.
    TW_FIX32 ToFix32() const;
    // The same value as a fixed-point number.
    CTWAINValue AsFixed() const;

    bool operator<(const CTWAINValue& other) const { return m_nNumber < other.m_nNumber; }
    bool operator>(const CTWAINValue& other) const { return m_nNumber > other.m_nNumber; }
    bool operator==(const CTWAINValue& other) const = default;

    CTWAINValue operator+(const CTWAINValue& other) const;
    CTWAINValue operator-(const CTWAINValue& other) const;
    CTWAINValue& operator+=(const CTWAINValue& other);
    CTWAINValue operator*(const CTWAINValue& other) const;
    // The quotient is always fixed. A zero divisor gives 0: callers test divisors first.
    CTWAINValue operator/(const CTWAINValue& other) const;
    CTWAINValue operator/(int32_t divisor) const;

private:
    int64_t m_nNumber = 0;
    bool m_bFixed = false;
};
