// The transcript's records of a request submitted or given up, and the line of text of each record.
#include "platform/usb/transcript.h"

namespace platform {
namespace {

// Turns a USB request into a plain record, and a record into one short line of text. A submitted
// request keeps its kind, pipe, length and outgoing bytes; one given up keeps its pipe and has its
// own kind stored in aborted, because kind then reads Abort. Both paths translate the kind through
// KindOf, and Describe passes Abort records on to DescribeAbort. No state is shared between calls.
UsbOperation::Kind KindOf(UsbRequestKind kind) {
    switch (kind) {
    case UsbRequestKind::BulkIn:
        return UsbOperation::BulkIn;
    case UsbRequestKind::BulkOut:
        return UsbOperation::BulkOut;
    case UsbRequestKind::ResetPipe:
        return UsbOperation::ResetPipe;
    case UsbRequestKind::CancelPipe:
        return UsbOperation::CancelPipe;
    }
    return UsbOperation::Abort;
}

std::string DescribeAbort(const UsbOperation& operation) {
    switch (operation.aborted) {
    case UsbOperation::BulkIn:
        return "abort in";
    case UsbOperation::BulkOut:
        return "abort out";
    case UsbOperation::ResetPipe:
        return "abort reset " + std::to_string(operation.pipe);
    // CancelPipe has no case of its own and lands here, so a cancel given up on pipe 2 reads
    // "abort cancel 2".
    default:
        return "abort cancel " + std::to_string(operation.pipe);
    }
}

} // namespace

UsbOperation SubmittedOperation(const UsbRequest& request) {
    UsbOperation operation;
    operation.kind = KindOf(request.Kind());
    operation.pipe = static_cast<DWORD>(request.Pipe());
    operation.length = request.Length();
    operation.data = request.OutData();
    return operation;
}

UsbOperation AbortedOperation(const UsbRequest& request) {
    UsbOperation operation;
    operation.kind = UsbOperation::Abort;
    operation.pipe = static_cast<DWORD>(request.Pipe());
    // Length and data keep their defaults, as the line of an abort shows neither.
    operation.aborted = KindOf(request.Kind());
    return operation;
}

std::string Describe(const UsbOperation& operation) {
    switch (operation.kind) {
    case UsbOperation::Open:
        return "open";
    case UsbOperation::Close:
        return "close";
    case UsbOperation::BulkOut:
        return "out " + std::to_string(operation.length);
    case UsbOperation::BulkIn:
        return "in " + std::to_string(operation.length);
    case UsbOperation::Delivered:
        // A failed read shows its error in place of its length: error 31 gives "failed 31".
        return operation.error == 0 ? "got " + std::to_string(operation.length)
                                    : "failed " + std::to_string(operation.error);
    case UsbOperation::ResetPipe:
        return "reset " + std::to_string(operation.pipe);
    case UsbOperation::CancelPipe:
        return "cancel " + std::to_string(operation.pipe);
    case UsbOperation::Abort:
        return DescribeAbort(operation);
    }
    // Reached only by a value outside the enumeration, since every enumerator has a case.
    return "?";
}

} // namespace platform
