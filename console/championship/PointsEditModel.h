#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Championship {

class CPointsScheme;
class CPointsSchemeList;

// The rules of the points scheme editor: the name, the points typed for each position and the
// rules of the statuses, loaded from a scheme (or preset for a new one) and saved through the
// scheme list. Points are typed with '.' or ',' as the decimal mark, whatever the locale.
// Messages to the operator go through the message box service.
class PointsEditModel {
public:
    // The four rules, in the order the editor shows them.
    enum Rule : size_t { kDNS, kDNF, kDQ, kNotClassified, kRuleCount };
    // The most characters a points entry takes.
    static constexpr int kMaxEntryLength = 5;

    // A new scheme when `scheme` is null. Neither is owned.
    PointsEditModel(CPointsSchemeList& list, CPointsScheme* scheme);

    // Fills the rows, the name and the rules from the scheme, or presets them for a new one.
    void Load();

    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    // Only a table scheme's name and points can be edited; a built-in one keeps them.
    bool IsTableEditable() const;

    size_t GetRowCount() const { return m_rows.size(); }
    const std::string& GetPointsText(size_t row) const { return m_rows.at(row); }
    // "%d" of the 1-based position.
    static std::string GetPositionText(size_t row);

    // Ends the edit of a row's points. A text that is not digits with '.' or ',' is refused with
    // a message (-1). Accepted, an edit of the last row appends an empty one, and the row after
    // the edited one is returned: its edit starts next.
    int EndEdit(size_t row, const std::string& text);
    // Removes the row; the rows after it move up a position. Nothing for a row beyond the list.
    void DeleteRow(size_t row);

    // The combo index of a rule: 0 no points, 1 fixed points, 2 by position.
    int32_t GetRuleMethod(Rule rule) const { return m_methods[rule]; }
    void SetRuleMethod(Rule rule, int32_t method) { m_methods[rule] = method; }
    // The fixed-points box is shown only while the rule reads fixed points.
    bool IsFixedPointsShown(Rule rule) const;
    const std::string& GetFixedPointsText(Rule rule) const { return m_fixedPoints[rule]; }
    void SetFixedPointsText(Rule rule, const std::string& text) { m_fixedPoints[rule] = text; }

    // Writes the scheme and sends it to the server. False, the dialog staying open, for an
    // empty name or one another scheme has (with the message), or when nothing could be sent.
    bool Save();
    // The scheme edited, or the new one once created.
    CPointsScheme* GetScheme() const { return m_scheme; }

    // Digits, '.' and ',' only, and not empty.
    static bool IsValidEntry(const std::string& text);
    // The number at the start of the text, '.' and ',' both the decimal mark; 0 without one.
    static double ParsePoints(const std::string& text);
    // The table the rows give: every value in order, but a 0 in the last row.
    std::vector<double> BuildTable() const;

private:
    void ShowInformation(const char* message, const char* title) const;

    CPointsSchemeList& m_list;
    CPointsScheme* m_scheme;
    std::string m_name;
    std::vector<std::string> m_rows;
    std::array<int32_t, kRuleCount> m_methods{};
    std::array<std::string, kRuleCount> m_fixedPoints;
};

}  // namespace Championship
