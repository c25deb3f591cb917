// MeasureMachineFloors: the fastest of a few batches of Result loads into the XML store, and of round trips
// over a socket pair to a forked child that answers each request.
#include "bench/MachineFloors.h"

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "bench/RunFigures.h"
#include "platform/core/ipc/ipc_stream.h"
#include "support/xmlstore/MSXML6StoreSTL.h"

namespace bench {
namespace {

namespace ipc = platform::ipc;

constexpr int kBatches = 5;
constexpr int kLoadsPerBatch = 400;
constexpr int kRoundTripsPerBatch = 2000;
// The block a command carries, and the status block that answers it.
constexpr std::size_t kRequestBytes = 24;
constexpr std::size_t kAnswerBytes = 16;

template <class F> double FastestBatchMicros(int perBatch, F&& batch) {
    double fastest = -1;
    for (int i = 0; i < kBatches; ++i) {
        const Clock::time_point start = Clock::now();
        if (!batch()) {
            return -1;
        }
        const double micros =
            std::chrono::duration<double, std::micro>(Clock::now() - start).count() / perBatch;
        fastest = fastest < 0 ? micros : std::min(fastest, micros);
    }
    return fastest;
}

double ResultLoadMicros(const std::u16string& text) {
    MSXML6StoreSTL store;
    return FastestBatchMicros(kLoadsPerBatch, [&] {
        for (int i = 0; i < kLoadsPerBatch; ++i) {
            if (!store.LoadXML(text.c_str())) {
                return false;
            }
        }
        return true;
    });
}

// The child answers each request until the socket ends; it only sends and receives, which is
// safe in the child of a process with threads.
double RoundTripMicros() {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        return -1;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        return -1;
    }
    if (child == 0) {
        ::close(ends[0]);
        char bytes[kRequestBytes] = {};
        while (ipc::ReceiveAll(ends[1], bytes, kRequestBytes) == ipc::StreamResult::Ok &&
               ipc::SendAll(ends[1], bytes, kAnswerBytes) == ipc::StreamResult::Ok) {
        }
        ::_exit(0);
    }
    ::close(ends[1]);
    char bytes[kRequestBytes] = {};
    const double micros = FastestBatchMicros(kRoundTripsPerBatch, [&] {
        for (int i = 0; i < kRoundTripsPerBatch; ++i) {
            if (ipc::SendAll(ends[0], bytes, kRequestBytes) != ipc::StreamResult::Ok ||
                ipc::ReceiveAll(ends[0], bytes, kAnswerBytes) != ipc::StreamResult::Ok) {
                return false;
            }
        }
        return true;
    });
    ::close(ends[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return micros;
}

} // namespace

MachineFloors MeasureMachineFloors(const std::u16string& resultText) {
    MachineFloors floors;
    if (!resultText.empty()) {
        floors.resultLoadMicros = ResultLoadMicros(resultText);
    }
    floors.roundTripMicros = RoundTripMicros();
    return floors;
}

} // namespace bench
