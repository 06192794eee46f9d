#pragma once

#include "core/foundation/VxObject.h"

#include <cstdint>
#include <string>

// One line of the system's log: who wrote it (module, process kind, host, user), when, about
// what (category) and what it says, with the writer's priority and a context value.
class CLogItem : public CVxObject {
public:
    // The longest line, with its line end, that a log file holds.
    static constexpr size_t kMaxLineBytes = 1023;

    // An item to read into: time now, process kind -1, priority 255, everything else empty.
    CLogItem();
    // A new line of this process: time now; process kind, host and user of the process package.
    CLogItem(std::string category, std::string text, uint8_t priority, uint32_t userField);
    ~CLogItem() override;
    CLogItem(const CLogItem&) = default;
    CLogItem& operator=(const CLogItem&) = default;

    void Exchange(CParameters& params, bool load, int version = -1) override;
    // A reserved 32-bit word 0 goes in front of the fields; reading passes over it.
    void Serialize(CVxBuffer& buffer, bool read) override;

    // The item as one tab-separated log line ending in "\r\n"; a line that would be longer
    // than kMaxLineBytes is cut (never inside a UTF-8 character) and keeps its line end.
    std::string FormatLine() const;

    uint16_t GetModuleId() const { return m_moduleId; }
    void SetModuleId(uint16_t moduleId) { m_moduleId = moduleId; }
    int64_t GetTime() const { return m_time; }
    void SetTime(int64_t timeUs) { m_time = timeUs; }
    // The process that wrote the item, for an item rebuilt from its line.
    void SetProcess(int32_t processKind, std::string hostName, std::string userName);
    int32_t GetProcessKind() const { return m_processKind; }
    const std::string& GetHostName() const { return m_hostName; }
    const std::string& GetUserName() const { return m_userName; }
    const std::string& GetCategory() const { return m_category; }
    const std::string& GetText() const { return m_text; }
    uint8_t GetPriority() const { return m_priority; }
    uint32_t GetUserField() const { return m_userField; }

private:
    uint16_t m_moduleId = 0;
    int64_t m_time = 0;
    int32_t m_processKind = -1;
    std::string m_hostName;
    std::string m_userName;
    std::string m_category;
    std::string m_text;
    uint8_t m_priority = 255;
    uint32_t m_userField = 0;
};
