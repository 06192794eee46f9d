/*
 * Keeps a list's column definitions in m_columns and the ids of those on show in m_shown, whose
 * positions match the host's column indexes. ShowColumn and HideColumn change both sides together,
 * and lookups by index rely on that match. A saved set consists of names, display order and
 * widths; loading shows the named columns first and then applies the layout, which is stored by
 * position and fits only the same number of columns.
 */
#include "console/ui/ColumnSetModel.h"

#include "console/ui/IColumnHost.h"
#include "console/ui/ZProfile.h"
#include "platform/ui/ZLog.h"

#include <algorithm>
#include <string_view>

namespace {

// The cast turns -1 into 4294967295, so in ascending key order it follows all the non-negative
// ids.
uint32_t Key(int id) {
    return static_cast<uint32_t>(id);
}

// Writes four bytes per value, lowest first, whatever the machine's byte order: 258 becomes 2, 1,
// 0, 0. ReadValues reverses this.
std::vector<uint8_t> PackValues(const std::vector<int>& values) {
    std::vector<uint8_t> data;
    data.reserve(values.size() * 4);
    for (const int value : values) {
        const auto bits = static_cast<uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8)
            data.push_back(static_cast<uint8_t>(bits >> shift));
    }
    return data;
}

// The entry's values when it holds exactly `count` of them.
bool ReadValues(ZProfile& profile, const std::string& entry, size_t count,
                std::vector<int>& values) {
    // A layout saved for another number of columns fails the size test below, and the caller's
    // values then stay untouched.
    std::vector<uint8_t> data;
    if (!profile.GetProfileBinary(ColumnSetModel::kSection, entry, data) || data.empty() ||
        data.size() != count * 4)
        return false;
    values.clear();
    for (size_t i = 0; i < data.size(); i += 4) {
        // The top byte is widened to unsigned before the shift, since as an int it could be
        // shifted into the sign bit.
        const uint32_t bits = data[i] | (data[i + 1] << 8) | (data[i + 2] << 16) |
                              (static_cast<uint32_t>(data[i + 3]) << 24);
        values.push_back(static_cast<int>(bits));
    }
    return true;
}

// In the saved set a name is followed by "|"; a bar, a backslash, CR or LF inside a name is
// written "\|", "\\", "\r" or "\n", so that any name comes back and the entry stays one line.
// Sets saved before names were escaped read the same, unless a name held a backslash.
std::string EscapeName(const std::string& name) {
    std::string escaped;
    escaped.reserve(name.size());
    for (const char c : name) {
        switch (c) {
            case '|':
            case '\\':
                escaped += '\\';
                escaped += c;
                break;
            case '\r':
                escaped += "\\r";
                break;
            case '\n':
                escaped += "\\n";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

// The names of a saved set, each ended by an unescaped bar or the end. A backslash before any
// other character, or at the end, stands for itself.
std::vector<std::string> SplitNames(const std::string& names) {
    std::vector<std::string> split;
    std::string name;
    // The text A\|B|C| gives the two names "A|B" and "C".
    for (size_t at = 0; at < names.size(); ++at) {
        const char c = names[at];
        if (c == '|') {
            split.push_back(std::move(name));
            // A moved-from string has no specified content, so it is cleared before the next name
            // is gathered.
            name.clear();
        } else if (c == '\\' && at + 1 < names.size() &&
                   std::string_view("|\\rn").find(names[at + 1]) != std::string_view::npos) {
            // Stepping over the escaped character here keeps an escaped bar from ending the name
            // on the next turn.
            const char next = names[++at];
            name += next == 'r' ? '\r' : next == 'n' ? '\n' : next;
        } else {
            name += c;
        }
    }
    // A saved set ends with a bar, which leaves nothing over; text without that last bar still
    // yields its final name.
    if (!name.empty())
        split.push_back(std::move(name));
    return split;
}

// Indexes that are in range and free of repeats must cover all positions, so no further test is
// needed: 0, 2, 1 passes, while 0, 0, 1 fails.
bool IsPermutation(const std::vector<int>& order) {
    std::vector<bool> seen(order.size(), false);
    for (const int index : order) {
        if (index < 0 || static_cast<size_t>(index) >= order.size() || seen[index])
            return false;
        seen[index] = true;
    }
    return true;
}

}  // namespace

ColumnSetModel::ColumnSetModel(IColumnHost& host) : m_host(host) {}

ColumnSetModel::~ColumnSetModel() = default;

// Defines a column without showing it. A duplicate id returns null and leaves the first definition
// as it was; otherwise the returned pointer still belongs to this object and dies with
// DeleteAllColumns.
CZelHeaderColumn* ColumnSetModel::AddColumn(int id, const std::string& caption,
                                            const std::string& internalName,
                                            const std::string& group, int format, int width,
                                            bool shownByDefault) {
    auto& slot = m_columns[Key(id)];
    if (slot)
        return nullptr;
    slot = std::make_unique<CZelHeaderColumn>(id, width, caption, internalName, group,
                                              shownByDefault, format);
    return slot.get();
}

// Does nothing if there is no header, the id is unknown or the column is already shown, so callers
// need not check first.
void ColumnSetModel::ShowColumn(int id) {
    const CZelHeaderColumn* column = FindColumn(id);
    if (!m_host.HasHeader() || !column || IsColumnShown(id))
        return;
    if (GetShownCount() >= kMaxShownColumns) {
        ZLog::Write("list shows at most " + std::to_string(kMaxShownColumns) +
                    " columns; column '" + column->m_internalName + "' not shown");
        return;
    }
    // Shown before the host appends it, so the new list column reads its definition at once.
    m_shown.push_back(id);
    // When the host refuses the column, its id is taken back so that m_shown still matches the
    // list.
    if (!m_host.AppendColumn(*column))
        m_shown.pop_back();
}

void ColumnSetModel::HideColumn(int id) {
    // Found before the erase because the host needs the same index; the columns after it then move
    // down by one on both sides.
    const int index = FindColumnIndex(id);
    if (index < 0 || !FindColumn(id))
        return;
    m_shown.erase(m_shown.begin() + index);
    m_host.DeleteColumn(index);
}

void ColumnSetModel::HideAllColumns() {
    // Walks the definitions rather than m_shown, because HideColumn erases from m_shown during the
    // loop.
    for (const auto& [key, column] : m_columns)
        HideColumn(column->m_id);
}

// Destroys the definitions too, so column pointers handed out earlier become invalid.
void ColumnSetModel::DeleteAllColumns() {
    m_columns.clear();
    m_savedWidths = false;
    if (!m_host.HasHeader())
        return;
    m_host.SetRedraw(false);
    // Works from the end so that no remaining index shifts. After the pop, the size is the index
    // of the removed column: three columns go as 2, 1, 0.
    while (!m_shown.empty()) {
        m_shown.pop_back();
        m_host.DeleteColumn(static_cast<int>(m_shown.size()));
    }
    m_host.SetRedraw(true);
}

bool ColumnSetModel::IsColumnShown(int id) const {
    return FindColumnIndex(id) >= 0;
}

int ColumnSetModel::FindColumnIndex(int id) const {
    const auto found = std::find(m_shown.begin(), m_shown.end(), id);
    return found == m_shown.end() ? -1 : static_cast<int>(found - m_shown.begin());
}

// An index out of range gives 0, which is also what a column with id 0 gives.
int ColumnSetModel::GetHeaderItemData(int index) const {
    return index >= 0 && index < GetShownCount() ? m_shown[static_cast<size_t>(index)] : 0;
}

CZelHeaderColumn* ColumnSetModel::FindColumn(int id) const {
    const auto found = m_columns.find(Key(id));
    return found == m_columns.end() ? nullptr : found->second.get();
}

// If several definitions share a name, the first in key order is found.
CZelHeaderColumn* ColumnSetModel::FindColumnByName(const std::string& internalName) const {
    for (const auto& [key, column] : m_columns) {
        if (column->m_internalName == internalName)
            return column.get();
    }
    return nullptr;
}

std::vector<CZelHeaderColumn*> ColumnSetModel::GetColumns() const {
    std::vector<CZelHeaderColumn*> columns;
    columns.reserve(m_columns.size());
    for (const auto& [key, column] : m_columns)
        columns.push_back(column.get());
    return columns;
}

void ColumnSetModel::LoadColumnSet(ZProfile& profile, const std::string& name) {
    LoadColumnSet(profile, name, {});
}

void ColumnSetModel::LoadColumnSet(ZProfile& profile, const std::string& name,
                                   const std::vector<std::string>& listDefaults) {
    m_host.SetRedraw(false);
    // Tries the saved names, then the list's defaults, then the columns marked as shown by
    // default. A source is passed over only when none of its names is defined. Columns already
    // shown are not hidden first.
    if (!ShowNamed(SplitNames(profile.GetProfileString(kSection, name + "_internal_names"))) &&
        !ShowNamed(listDefaults)) {
        for (const auto& [key, column] : m_columns) {
            if (column->m_shownByDefault)
                ShowColumn(column->m_id);
        }
    }
    // Must follow the showing, since the layout is checked against the number of columns on show
    // and applied by their indexes.
    LoadColumnLayout(profile, name);
    m_host.SetRedraw(true);
}

// Shows columns in the order of the names, which restores the indexes a saved layout refers to.
// The result tells whether a name was known, not whether a column was added, so names already on
// show also count.
bool ColumnSetModel::ShowNamed(const std::vector<std::string>& internalNames) {
    bool matched = false;
    for (const std::string& internalName : internalNames) {
        if (const CZelHeaderColumn* column = FindColumnByName(internalName)) {
            ShowColumn(column->m_id);
            matched = true;
        }
    }
    return matched;
}

void ColumnSetModel::SaveColumnSet(ZProfile& profile, const std::string& name) const {
    // With nothing shown, the entries saved earlier stay in the profile.
    if (!m_host.HasHeader() || m_shown.empty())
        return;
    std::string names;
    for (const int id : m_shown) {
        if (const CZelHeaderColumn* column = FindColumn(id))
            names += EscapeName(column->m_internalName);
        names += '|';
    }
    // A layout is only sound beside its names: when the profile refuses them, the saved set
    // stays whole as it was.
    if (profile.WriteProfileString(kSection, name + "_internal_names", names))
        SaveColumnLayout(profile, name);
}

// Order and widths are judged separately, so a rejected order does not keep good widths from being
// applied.
void ColumnSetModel::LoadColumnLayout(ZProfile& profile, const std::string& name) {
    if (!m_host.HasHeader() || m_shown.empty())
        return;
    const size_t count = m_shown.size();
    std::vector<int> values;
    if (ReadValues(profile, name + "_column_order", count, values)) {
        if (IsPermutation(values))
            m_host.SetColumnOrderArray(values);
        else
            ZLog::Write("listctrl: " + name + "_column_order is no column order; ignored");
    }
    if (ReadValues(profile, name + "_column_width", count, values)) {
        // One negative width rejects the whole entry, so the list never gets a mixture of saved
        // and current widths.
        if (std::all_of(values.begin(), values.end(), [](int width) { return width >= 0; })) {
            for (size_t index = 0; index < count; ++index)
                m_host.SetColumnWidth(static_cast<int>(index), values[index]);
            // Set once widths have really been applied; DeleteAllColumns clears it again.
            m_savedWidths = true;
        } else {
            ZLog::Write("listctrl: " + name + "_column_width holds a negative width; ignored");
        }
    }
}

void ColumnSetModel::SaveColumnLayout(ZProfile& profile, const std::string& name) const {
    if (!m_host.HasHeader() || m_shown.empty())
        return;
    profile.WriteProfileBinary(kSection, name + "_column_order",
                               PackValues(m_host.GetColumnOrderArray()));
    // Widths are gathered by column index, not display position, so they line up with the saved
    // names even after columns were dragged. Three shown columns give 12 bytes, the size
    // LoadColumnLayout expects for three.
    std::vector<int> widths;
    for (int index = 0; index < GetShownCount(); ++index)
        widths.push_back(m_host.GetColumnWidth(index));
    profile.WriteProfileBinary(kSection, name + "_column_width", PackValues(widths));
}
