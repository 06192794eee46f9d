/*
 * Carries one log entry between its forms: named parameters, a binary buffer and a tab-separated
 * text line. A new entry is stamped with the clock's time and the current package's process data,
 * while an empty one waits to be filled by Exchange or Serialize. FormatLine builds the text from
 * the same fields, and its column order and spellings are what the logging service parses when it
 * reads a line back.
 */
#include "core/kernel/LogItem.h"

#include "core/foundation/Clock.h"
#include "core/foundation/Package.h"
#include "core/foundation/Parameters.h"
#include "core/foundation/TextFunctions.h"
#include "core/foundation/TimeSpan.h"
#include "core/foundation/VxBuffer.h"

#include <charconv>
#include <utility>

namespace {

constexpr int32_t kProcessKindServer = 0;
constexpr int32_t kProcessKindConsole = 3;

const char* ProcessKindColumn(int32_t kind) {
    switch (kind) {
        case kProcessKindConsole:
            return "Console";
        case kProcessKindServer:
            // The trailing space is part of the column's text: the logging service compares with
            // exactly "Server " when it turns a line back into an item.
            return "Server ";
        default:
            return "";
    }
}

template <typename Integer>
void AppendNumber(std::string& line, Integer value, int base, bool upper) {
    // 24 characters hold a 64-bit number in base 10 or 16, sign included; base 2 would need a
    // larger array. to_chars writes no terminator, so the loop stops at result.ptr.
    char digits[24] = {};
    const auto result = std::to_chars(digits, digits + sizeof digits, value, base);
    for (char* c = digits; c != result.ptr; ++c) {
        // to_chars gives lower-case hex digits, so 0x1af is appended as "1AF" when upper is set.
        line += upper && *c >= 'a' && *c <= 'f' ? static_cast<char>(*c - 'a' + 'A') : *c;
    }
}

}  // namespace

CLogItem::CLogItem() : m_time(CClock::Current().GetClockTimeUs()) {}

CLogItem::CLogItem(std::string category, std::string text, uint8_t priority, uint32_t userField)
    : m_time(CClock::Current().GetClockTimeUs()),
      m_category(std::move(category)),
      m_text(std::move(text)),
      m_priority(priority),
      m_userField(userField) {
    // Without a package the kind stays -1 and the names stay empty, which FormatLine shows as
    // empty columns.
    if (const CPackage* package = CPackage::Current()) {
        m_processKind = package->GetProcessKind();
        m_hostName = package->GetHostName();
        m_userName = package->GetUserName();
    }
}

CLogItem::~CLogItem() = default;

void CLogItem::SetProcess(int32_t processKind, std::string hostName, std::string userName) {
    m_processKind = processKind;
    m_hostName = std::move(hostName);
    m_userName = std::move(userName);
}

void CLogItem::Exchange(CParameters& params, bool load, int version) {
    if (load) {
        params.GetUShort("moduleid", m_moduleId);
        params.GetInt64("timeofday", m_time);
        params.GetString("label", m_category);
        params.GetString("message", m_text);
        params.GetByte("priority", m_priority);
        // The value travels as a signed 32-bit number, and the casts keep its bits: 0xFFFFFFFF
        // passes through as -1. The field changes only when GetLong reports success.
        int32_t userField = static_cast<int32_t>(m_userField);
        if (params.GetLong("userfield", userField)) {
            m_userField = static_cast<uint32_t>(userField);
        }
        params.GetLong("kernelstate", m_processKind);
        params.GetString("hostname", m_hostName);
        params.GetString("username", m_userName);
        return;
    }
    // The default version -1 has every bit set, so the module id is written unless a caller passes
    // an even version such as 2.
    if ((version & 1) != 0) {
        params.SetUShort("moduleid", m_moduleId);
    }
    params.SetInt64("timeofday", m_time);
    params.SetString("label", m_category);
    params.SetString("message", m_text);
    params.SetByte("priority", m_priority);
    params.SetUInt("userfield", m_userField);
    params.SetUInt("kernelstate", static_cast<uint32_t>(m_processKind));
    params.SetString("hostname", m_hostName);
    params.SetString("username", m_userName);
}

void CLogItem::Serialize(CVxBuffer& buffer, bool read) {
    if (read) {
        // The reads must follow the order and widths of the writes below; a field added to one
        // side only would shift all that come after it.
        uint32_t reserved = 0;
        buffer.GetUInt32(reserved).GetUInt16(m_moduleId).GetInt64(m_time).GetString(m_category).GetString(m_text);
        buffer.GetUInt8(m_priority).GetUInt32(m_userField).GetInt32(m_processKind);
        buffer.GetString(m_hostName).GetString(m_userName);
        return;
    }
    buffer.PutUInt32(0).PutUInt16(m_moduleId).PutInt64(m_time).PutString(m_category);
    buffer.PutString(m_text).PutUInt8(m_priority).PutUInt32(m_userField).PutInt32(m_processKind);
    buffer.PutString(m_hostName).PutString(m_userName);
}

std::string CLogItem::FormatLine() const {
    char time[32];
    FormatTimeSpan(time, sizeof time, m_time, 0, 3, false);
    std::string head;
    head.append(time).append("\t").append(m_hostName).append("\t");
    head.append(ProcessKindColumn(m_processKind)).append("\t").append(m_userName).append("\t");
    head.append(m_category).append("\t");
    std::string tail = "\t";
    AppendNumber(tail, static_cast<int>(m_priority), 10, false);
    tail += '\t';
    AppendNumber(tail, static_cast<int>(m_moduleId), 10, false);
    tail += '\t';
    AppendNumber(tail, m_userField, 16, true);
    tail.append("\r\n");

    // An over-long line loses the end of its text and keeps every column and its line end.
    const size_t fixed = head.size() + tail.size();
    // With 100 bytes of other columns and line end, a text of up to 923 bytes goes in uncut.
    if (fixed + m_text.size() <= kMaxLineBytes) {
        return head + m_text + tail;
    }
    if (fixed <= kMaxLineBytes) {
        return head + m_text.substr(0, Utf8Prefix(m_text, kMaxLineBytes - fixed)) + tail;
    }
    // The columns alone exceed the limit here, so the whole line is cut to at most 1021 bytes,
    // leaving two for the line end; later columns may be lost.
    std::string line = head + m_text + tail;
    line.resize(Utf8Prefix(line, kMaxLineBytes - 2));
    return line.append("\r\n");
}
