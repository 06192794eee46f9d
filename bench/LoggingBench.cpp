// Log lines through the logging service to the day's file, beside the same lines written and
// synced to the disk one by one as a file's own loop would: a burst of lines must not cost a
// sync each. Timed from the first line posted to the relay of the last one written.
#include "core/foundation/FileFunctions.h"
#include "core/foundation/FileHandle.h"
#include "core/kernel/KernelLogItem.h"
#include "core/kernel/LoggingThread.h"
#include "core/kernel/Message.h"
#include "core/kernel/ZelMessageQueue.h"
#include "tests/fakes/KernelTestEnvironment.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int kLines = 2000;

CKernelLogItem Item(int index) {
    CKernelLogItem item("socket", "Connection accepted from Console [host, 10.0.0." +
                                      std::to_string(index % 250) + ", 0x0012]",
                        100, 0x12);
    item.SetProcess(3, "host", "user");
    return item;
}

void BM_LogLinesThroughTheService(benchmark::State& state) {
    CKernelTestEnvironment environment;
    CZelMessageQueue kernel;
    CLoggingThread logging(kernel);
    logging.Start();
    for (auto _ : state) {
        for (int i = 0; i < kLines; ++i) {
            auto message = std::make_unique<CMessage>(CLoggingThread::kMessageLogItem, 0, 0, 0);
            message->SetSource(0x0105, 4321, 0);
            CKernelLogItem item = Item(i);
            WriteVxObject(*message, item);
            logging.PostMessage(std::move(message));
        }
        // Each written line comes back twice, relayed to the modules and to the processes.
        for (int relays = 0; relays < 2 * kLines; ++relays) {
            kernel.GetMessage(true);
        }
    }
    logging.Stop();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kLines);
}
BENCHMARK(BM_LogLinesThroughTheService)->Unit(benchmark::kMillisecond)->UseRealTime();

// The cost the service had when it synced every line: each line written, then synced.
void BM_LogLinesEachSynced(benchmark::State& state) {
    CKernelTestEnvironment environment;
    CFileHandle file;
    const std::string path = (environment.Data().Path() / "each-synced.log").string();
    if (OpenFileForWrite(file, path, false) != 0) {
        state.SkipWithError("the file could not be opened");
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < kLines; ++i) {
            const std::string line = Item(i).FormatLine();
            WriteFileData(file, line.data(), static_cast<int>(line.size()));
            FlushFile(file);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kLines);
}
BENCHMARK(BM_LogLinesEachSynced)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
