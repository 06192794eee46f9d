/*
 * Holds an editable copy of one scheme's name, points and status rules and writes it back in Save.
 * Load fills the copy, with the points kept as text; EndEdit and DeleteRow change the rows, and
 * BuildTable turns them into numbers. The scheme itself is not written before Save has passed its
 * name checks, so an abandoned edit leaves it as it was.
 */
#include "console/championship/PointsEditModel.h"

#include "console/championship/PointsScheme.h"
#include "console/championship/PointsSchemeList.h"
#include "core/foundation/Languages.h"
#include "core/model/PointsSchemeFile.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZTypes.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace Championship {

namespace {

// Indexed by Rule, so the order has to match that enumeration.
constexpr std::array<const char*, PointsEditModel::kRuleCount> kRuleKeys = {
    "DNS", "DNF", "DQ", CPointsSchemeFile::kNotClassified};

// The group size the editor shows a table's points for; a table does not depend on it.
constexpr int32_t kShownGroupSize = 20;

// With "%g" trailing zeros disappear: 25.0 gives "25" and 12.5 gives "12.5".
std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

PointsEditModel::PointsEditModel(CPointsSchemeList& list, CPointsScheme* scheme)
    : m_list(list), m_scheme(scheme) {}

void PointsEditModel::Load() {
    m_rows.clear();
    m_name.clear();
    // Presets for a new scheme; they also stay for a rule whose stored method is outside the known
    // range.
    m_methods = {CPointsSchemeFile::kMethodPositionPoints, CPointsSchemeFile::kMethodPositionPoints,
                 CPointsSchemeFile::kMethodNoPoints, CPointsSchemeFile::kMethodPositionPoints};
    m_fixedPoints = {};
    if (m_scheme != nullptr) {
        m_name = m_scheme->GetName();
        if (IsTableEditable()) {
            const auto count = static_cast<int32_t>(m_scheme->GetTable().size());
            for (int32_t position = 1; position <= count; ++position) {
                m_rows.push_back(
                    Format("%g", m_scheme->GetPoints(position, 0, kShownGroupSize, true)));
            }
        }
        for (size_t rule = 0; rule < kRuleCount; ++rule) {
            const int32_t method = m_scheme->GetMethod(kRuleKeys[rule]);
            if (method >= CPointsSchemeFile::kMethodNoPoints &&
                method <= CPointsSchemeFile::kMethodPositionPoints) {
                m_methods[rule] = method;
            }
            m_fixedPoints[rule] = Format("%g", m_scheme->GetOtherPoints(kRuleKeys[rule]));
        }
    }
    // Added in every case as the place to type the next position: a table of three gives four
    // rows, a new scheme one.
    m_rows.emplace_back();
}

bool PointsEditModel::IsTableEditable() const {
    return m_scheme == nullptr || m_scheme->GetAssignType() == CPointsSchemeFile::kAssignTable;
}

std::string PointsEditModel::GetPositionText(size_t row) {
    return std::to_string(row + 1);
}

// An empty text is refused like one with letters, and the row keeps its former text. With three
// rows, accepting row 2 appends a fourth and returns 3, so the returned row exists.
int PointsEditModel::EndEdit(size_t row, const std::string& text) {
    if (row >= m_rows.size()) {
        return -1;
    }
    if (!IsValidEntry(text)) {
        ShowInformation("lgMsgGeneral_Please_Enter_Only_Numbers", "lgTitle_Enter_Numbers_Only");
        return -1;
    }
    m_rows[row] = text;
    if (row + 1 == m_rows.size()) {
        m_rows.emplace_back();
    }
    return static_cast<int>(row + 1);
}

void PointsEditModel::DeleteRow(size_t row) {
    if (row < m_rows.size()) {
        m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(row));
    }
}

bool PointsEditModel::IsFixedPointsShown(Rule rule) const {
    return m_methods[rule] == CPointsSchemeFile::kMethodFixedPoints;
}

// Checks the characters, not the form of the number: "1.2.3" passes, and ParsePoints reads it as
// 1.2.
bool PointsEditModel::IsValidEntry(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '.' || c == ',';
    });
}

// "12,5" gives 12.5, and "," gives 0 because no digit can be read.
double PointsEditModel::ParsePoints(const std::string& text) {
    std::string number = text;
    std::replace(number.begin(), number.end(), ',', '.');
    double value = 0.0;
    // from_chars reads the C form whatever the locale, up to the first character that cannot
    // continue the number.
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value,
                                              std::chars_format::fixed);
    return error == std::errc() && end != number.data() ? value : 0.0;
}

// Zeros before the last row are kept, because dropping one would move the later positions up:
// "25", "0", "18", "" gives 25, 0, 18. Only one row is dropped at the end, so "10", "0", "" gives
// 10, 0.
std::vector<double> PointsEditModel::BuildTable() const {
    std::vector<double> table;
    for (size_t row = 0; row < m_rows.size(); ++row) {
        const double points = ParsePoints(m_rows[row]);
        if (points == 0.0 && row + 1 == m_rows.size()) {
            break;
        }
        table.push_back(points);
    }
    return table;
}

bool PointsEditModel::Save() {
    if (m_name.empty()) {
        ShowInformation("lgMsgGeneral_Please_Specify_Scheme_Name", "lgTitle_Specify_Scheme_Name");
        return false;
    }
    // Both flags are taken before m_scheme is assigned below, as they choose the checks and the
    // final call. An unchanged name skips the check for duplicates.
    const bool created = m_scheme == nullptr;
    const bool renamed = !created && IsTableEditable() && m_name != m_scheme->GetName();
    if ((created || renamed) && m_list.IsNameInUse(m_name, m_scheme)) {
        ShowInformation("lgMsgGeneral_Scheme_Exists_Specify_Other_Name",
                        "lgTitle_Scheme_Name_Already_Exists");
        return false;
    }
    if (created) {
        // From here on m_scheme is set, so another Save after a failed one edits this scheme
        // instead of creating a second.
        m_scheme = m_list.CreateScheme(m_name);
        if (m_scheme == nullptr) {
            // Nothing of the name is left once made a file name.
            ShowInformation("lgMsgGeneral_Please_Specify_Scheme_Name",
                            "lgTitle_Specify_Scheme_Name");
            return false;
        }
    }
    // A built-in scheme keeps its table, but its rules are still written below.
    if (IsTableEditable()) {
        m_scheme->GetTable() = BuildTable();
    }
    for (size_t rule = 0; rule < kRuleCount; ++rule) {
        m_scheme->SetMethod(kRuleKeys[rule], m_methods[rule]);
        m_scheme->SetOtherPoints(kRuleKeys[rule], ParsePoints(m_fixedPoints[rule]));
    }
    // Up to here a changed name has not been set on the scheme; it is passed only to RenameScheme,
    // after the table and rules are in place.
    return renamed ? m_list.RenameScheme(m_scheme, m_name) : m_list.SaveScheme(m_scheme);
}

void PointsEditModel::ShowInformation(const char* message, const char* title) const {
    ZServices::MessageBox().Show(nullptr, CLanguages::CurrentText(message),
                                 CLanguages::CurrentText(title), MB_OK | MB_ICONINFORMATION);
}

}  // namespace Championship
