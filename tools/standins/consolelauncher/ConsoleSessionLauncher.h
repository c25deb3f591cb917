// The launcher object: starts a command line as a process of this host's one session (the
// console) and ends such a process again, by id and program name.
#pragma once

#include "interfaces/ConsoleLauncher.h"
#include "platform/ole32/com_object.h"

class CConsoleSessionLauncher : public IConsoleSessionLauncher, public platform::ComObjectRoot {
public:
    HRESULT STDMETHODCALLTYPE Start(BSTR bstrCommandLine, DWORD dwFlags, DWORD* pdwReserved,
                                    DWORD* pdwProcessId) override;
    HRESULT STDMETHODCALLTYPE End(BSTR bstrProgram, DWORD dwFlags, DWORD dwProcessId) override;

protected:
    void* FindInterface(REFIID riid) override;

private:
    static HRESULT StartProcess(BSTR commandLine, DWORD flags, DWORD* reserved, DWORD* processId);
    static HRESULT EndProcess(BSTR program, DWORD flags, DWORD processId);
};
