// The field-by-field dumps of the command records in the data log.
#pragma once

#include <cstddef>
#include <string>

#include "platform/winapi/types.h"
#include "support/log/LogInterface.h"

namespace engine_commands {

// One data-log entry, a line per field in record order.
class RecordDump {
public:
    void Byte(const WCHAR* pszName, BYTE byValue) {
        m_strText += std::u16string(pszName) + CLogInterface::Format(u" = 0x%02X\n", byValue);
    }
    void Word(const WCHAR* pszName, WORD wValue) {
        m_strText += std::u16string(pszName) + CLogInterface::Format(u" = 0x%04X\n", wValue);
    }
    void Dword(const WCHAR* pszName, DWORD dwValue) {
        m_strText += std::u16string(pszName) + CLogInterface::Format(u" = 0x%08X\n", dwValue);
    }
    // A run of reserved or vendor bytes.
    void Bytes(const WCHAR* pszName, const BYTE* pBytes, std::size_t count) {
        m_strText += std::u16string(pszName) + u": " +
                     CLogInterface::FormatBytes(pBytes, static_cast<LONG>(count)) + u"\n";
    }
    // pszLead carries the name and its separator ("byVendorID = "); one character per byte, up to
    // the first NUL, so that the entry stays one text.
    void Text(const WCHAR* pszLead, const BYTE* pBytes, std::size_t count) {
        m_strText += pszLead;
        for (std::size_t i = 0; i < count && pBytes[i] != 0; ++i) {
            m_strText += static_cast<char16_t>(pBytes[i]);
        }
        m_strText += u"\n";
    }
    void Line(const std::u16string& strLine) { m_strText += strLine; }
    const std::u16string& Text() const { return m_strText; }

private:
    std::u16string m_strText;
};

} // namespace engine_commands
