// COpenInProgress: the thread's count of driver opens running.
#include "hal/service/scanner/connection/OpenInProgress.h"

namespace {

thread_local int t_iOpenDepth = 0;

} // namespace

COpenInProgress::COpenInProgress() {
    ++t_iOpenDepth;
}

COpenInProgress::~COpenInProgress() {
    --t_iOpenDepth;
}

bool COpenInProgress::OnThisThread() {
    return t_iOpenDepth > 0;
}
