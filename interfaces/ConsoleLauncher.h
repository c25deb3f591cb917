// The console-session launcher: an outside class that starts a program in the interactive
// console session and ends it again. The service creates it through the session moniker
// ("Session:Console!clsid:<CLSID_ConsoleSessionLauncher>") and reads none of its HRESULTs.
#pragma once

#include "platform/ole32/unknown.h"
#include "platform/oleaut32/bstr.h"

inline constexpr CLSID CLSID_ConsoleSessionLauncher = {
    0x8B1B5BB8, 0xE990, 0x41B9, {0xBF, 0xE9, 0xC8, 0xF5, 0xA5, 0xB2, 0xBF, 0x83}};
inline constexpr IID IID_IConsoleSessionLauncher = {
    0x74674E34, 0xE59C, 0x4BEE, {0xA2, 0x4C, 0x8F, 0x3F, 0xC4, 0x80, 0x3D, 0x63}};

struct IConsoleSessionLauncher : public IUnknown {
    // Starts the command line as a process (the program is its first token, found as
    // CreateProcessW finds it; never run through a shell) and writes its process id. dwFlags
    // must be 0; *pdwReserved, when given, receives 0. E_INVALIDARG for an empty command line, a
    // command line holding a null character, or flags; E_POINTER for a null pdwProcessId;
    // CreateProcessW's error as an HRESULT (HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), ...).
    virtual HRESULT STDMETHODCALLTYPE Start(BSTR bstrCommandLine, DWORD dwFlags, DWORD* pdwReserved,
                                            DWORD* pdwProcessId) = 0;

    // Ends the process with that id, only when its executable's file name is the file name of
    // bstrProgram (letter case aside; a folder in bstrProgram is not compared). E_INVALIDARG for
    // process id 0, an empty program name or flags; HRESULT_FROM_WIN32(ERROR_NOT_FOUND) when the
    // process runs another program; OpenProcess's or TerminateProcess's error as an HRESULT
    // (HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER) for an id that names no process).
    virtual HRESULT STDMETHODCALLTYPE End(BSTR bstrProgram, DWORD dwFlags, DWORD dwProcessId) = 0;
};

template <> struct platform::InterfaceTraits<IConsoleSessionLauncher> {
    static constexpr const IID& Id() { return IID_IConsoleSessionLauncher; }
};
