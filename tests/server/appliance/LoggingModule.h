#pragma once

#include "tests/fakes/FakeModule.h"
#include "tests/fakes/RecordingLogWriter.h"

#include <string>
#include <vector>

// A module of the appliance link's tests: its settings come from the map and every log line it
// is given is kept, whatever its level. One thread only.
class LoggingModule : public FakeModule {
public:
    LoggingModule() : FakeModule(kUnbound) { BindRecordingHooks(3); }

    void WriteLog(const std::string& category, const std::string& text, uint8_t level,
                  uint32_t context) override {
        lines.push_back({category, text, level, context});
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const auto& line : lines) {
            texts.push_back(line.text);
        }
        return texts;
    }
    void Clear() { lines.clear(); }

    std::vector<RecordingLogWriter::Line> lines;
};
