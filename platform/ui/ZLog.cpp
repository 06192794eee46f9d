/*
 * Sends log lines to one process-wide sink, or to stderr while none is set.
 */
#include "platform/ui/ZLog.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace {

std::mutex& SinkMutex() {
    static std::mutex mutex;
    return mutex;
}

ZLog::Sink& CurrentSink() {
    static ZLog::Sink sink;  // guarded by SinkMutex()
    return sink;
}

}  // namespace

void ZLog::Write(const std::string& line) {
    // Held while the sink runs, so lines do not interleave; a sink must not call Write or SetSink
    // itself.
    const std::lock_guard lock(SinkMutex());
    if (CurrentSink()) {
        CurrentSink()(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

ZLog::Sink ZLog::SetSink(Sink sink) {
    const std::lock_guard lock(SinkMutex());
    return std::exchange(CurrentSink(), std::move(sink));
}
