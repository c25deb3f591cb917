// The exception of the compiler's COM support classes: an HRESULT and, when the thrower has one,
// a description.
#pragma once

#include "platform/oleaut32/bstr.h"
#include "platform/winapi/errors.h"

class _bstr_t;

class _com_error {
public:
    explicit _com_error(HRESULT hr, BSTR description = nullptr);
    _com_error(const _com_error& other);
    _com_error& operator=(const _com_error& other);
    virtual ~_com_error();

    HRESULT Error() const { return m_hr; }
    // The description given by the thrower; empty when there is none.
    _bstr_t Description() const;

private:
    HRESULT m_hr;
    BSTR m_description;
};

// Throws a _com_error for a failed HRESULT.
[[noreturn]] void _com_issue_error(HRESULT hr);
