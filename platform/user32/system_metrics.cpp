// GetSystemMetrics.
#include "platform/user32/system_metrics.h"

// Answers from fixed values, so the result never depends on a real display.
int GetSystemMetrics(int nIndex) {
    switch (nIndex) {
    case SM_CXSCREEN:
        return 1920;
    case SM_CYSCREEN:
        return 1080;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 3;
    default:
        return 0;
    }
}
