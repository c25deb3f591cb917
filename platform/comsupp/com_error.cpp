// _com_error: construction, copies, and _com_issue_error.
#include "platform/comsupp/com_error.h"

#include "platform/comsupp/bstr_t.h"

_com_error::_com_error(HRESULT hr, BSTR description) : m_hr(hr), m_description(description) {}

_com_error::_com_error(const _com_error& other)
    : m_hr(other.m_hr),
      m_description(other.m_description != nullptr
                        ? SysAllocStringLen(other.m_description, SysStringLen(other.m_description))
                        : nullptr) {}

_com_error& _com_error::operator=(const _com_error& other) {
    if (this != &other) {
        SysFreeString(m_description);
        m_hr = other.m_hr;
        m_description = other.m_description != nullptr
                            ? SysAllocStringLen(other.m_description, SysStringLen(other.m_description))
                            : nullptr;
    }
    return *this;
}

_com_error::~_com_error() {
    SysFreeString(m_description);
}

_bstr_t _com_error::Description() const {
    return m_description != nullptr ? _bstr_t(m_description, true) : _bstr_t();
}

void _com_issue_error(HRESULT hr) {
    throw _com_error(hr);
}
