// FindErrorMessage over the messages of the result codes.
#include "lld/device/sense/LLDError.h"

const WCHAR* FindErrorMessage(LLDError code) {
    for (const LLDErrorMessage& message : kLLDErrorMessages) {
        if (message.code == code) {
            return message.pszText;
        }
    }
    return nullptr;
}
