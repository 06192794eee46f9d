#pragma once

#include <cstdint>
#include <string>

// Something that writes log lines: a module, or whatever a transport was given to log through.
class CVxLogWriter {
public:
    virtual ~CVxLogWriter() = default;

    // category: a lower-case word; level: lower is more important; context: a value of the
    // writer's own (a socket handle, a module id, 0).
    virtual void WriteLog(const std::string& category, const std::string& text, uint8_t level,
                          uint32_t context) = 0;
};
