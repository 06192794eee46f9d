#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Championship {

// One source of a merged result: a run (id bit 0x40000000) or a merge (0x20000000), and the
// filter that selects which of its competitors enter the merge.
class CMergeResultEntry {
public:
    static constexpr int32_t kFilterNone = 0;
    static constexpr int32_t kFilterPoints = 1;
    static constexpr int32_t kFilterPosition = 2;
    static constexpr int32_t kFilterClass = 3;
    static constexpr int32_t kFilterQualified = 4;
    // On a competitor field other than the class.
    static constexpr int32_t kFilterField = 5;

    // Filter kind 0, bounds 1 to 20.
    explicit CMergeResultEntry(uint32_t id) : m_id(id) {}

    uint32_t GetId() const { return m_id; }
    void SetId(uint32_t id) { m_id = id; }
    int32_t GetFilterKind() const { return m_filterKind; }
    void SetFilterKind(int32_t kind) { m_filterKind = kind; }
    // The bounds of the points and position filters.
    int32_t GetMinimum() const { return m_minimum; }
    void SetMinimum(int32_t value) { m_minimum = value; }
    int32_t GetMaximum() const { return m_maximum; }
    void SetMaximum(int32_t value) { m_maximum = value; }
    // 1 with filter kind 4.
    int32_t GetQualifiedOnly() const { return m_qualifiedOnly; }
    void SetQualifiedOnly(int32_t value) { m_qualifiedOnly = value; }
    // The competitor field of filter kind 5 (kind 3 is always the class).
    const std::string& GetFieldName() const { return m_fieldName; }
    void SetFieldName(const std::string& name) { m_fieldName = name; }
    // The accepted values of filter kinds 3 and 5.
    std::vector<std::string>& GetValues() { return m_values; }
    const std::vector<std::string>& GetValues() const { return m_values; }

private:
    uint32_t m_id;
    int32_t m_filterKind = kFilterNone;
    int32_t m_minimum = 1;
    int32_t m_maximum = 20;
    int32_t m_qualifiedOnly = 0;
    std::string m_fieldName;
    std::vector<std::string> m_values;
};

}  // namespace Championship
