// Registration scripts (.rgs): the text the registrar runs, read into a tree before anything is
// written, so that a malformed script changes nothing.
//
//     HKCR
//     {
//         NoRemove CLSID
//         {
//             ForceRemove '%CLSID%' = s 'Name Class'
//             {
//                 InprocServer32 = s '%MODULE%'
//                 {
//                     val ThreadingModel = s 'Both'
//                 }
//             }
//         }
//     }
//
// Roots: HKCR, HKLM, HKCU (or their long names). A key is a name, quoted or not, with an optional
// default value ("= s 'text'" or "= d 'number'") and an optional block of keys and values; NoRemove
// keeps it and ForceRemove replaces it whole. "val Name = s 'text'" is a named value of the
// enclosing key. Quoted text doubles a quote to hold one (''). Replacement variables (%NAME%, with
// %% for one percent sign) are filled in each name and value after the script was split into
// tokens, so a value holding quotes, blanks or braces cannot change the script's structure.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/winapi/errors.h"
#include "platform/winapi/types.h"

namespace platform {

enum class RgsRoot { ClassesRoot, LocalMachine, CurrentUser };
enum class RgsKeyRule { Normal, NoRemove, ForceRemove };

struct RgsValue {
    DWORD type = 0; // REG_SZ or REG_DWORD
    std::u16string text;
    DWORD number = 0;
};

struct RgsItem {
    bool isValue = false; // a "val" entry; otherwise a key
    RgsKeyRule rule = RgsKeyRule::Normal;
    std::u16string name;
    bool hasValue = false; // a key's default value, or the named value of a "val" entry
    RgsValue value;
    std::vector<RgsItem> children;
};

struct RgsRootBlock {
    RgsRoot root = RgsRoot::ClassesRoot;
    std::vector<RgsItem> items;
};

// Looks a replacement variable up (case-insensitively); false when it is not defined.
class RgsVariables {
public:
    virtual ~RgsVariables() = default;
    virtual bool Find(std::u16string_view name, std::u16string& value) const = 0;
};

// The script as a tree; DISP_E_EXCEPTION for anything malformed: an unknown root, keyword or value
// type, an unterminated quote or block, a missing name or value, an undefined variable, a key name
// that is empty or holds a backslash, a number that does not fit 32 bits, nesting deeper than 32
// blocks.
HRESULT ParseRgsScript(std::u16string_view script, const RgsVariables& variables,
                       std::vector<RgsRootBlock>& blocks);

} // namespace platform
