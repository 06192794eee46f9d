#pragma once

#include "console/ui/ZelHeaderColumn.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class IColumnHost;
class ZProfile;

// The columns of a list: every definition by id (in unsigned id order, so the row-number column
// -1 comes last), which of them are shown, in list column index order, and the operator's saved
// column sets in the profile's "listctrl" section under the list's name:
//   <name>_internal_names  the shown columns' internal names in index order, each ended by "|"
//                          (a bar, backslash, CR or LF in a name escaped with a backslash)
//   <name>_column_order    binary, one 32-bit little-endian list column index per shown column,
//                          in display order
//   <name>_column_width    binary, one 32-bit little-endian width per shown column, by index
// Widget-free: what is shown goes to the host's header. User interface thread.
class ColumnSetModel {
public:
    // The most columns a list shows, so every shown set can be saved and restored whole.
    static constexpr int kMaxShownColumns = 256;
    static constexpr const char* kSection = "listctrl";

    explicit ColumnSetModel(IColumnHost& host);
    ~ColumnSetModel();
    ColumnSetModel(const ColumnSetModel&) = delete;
    ColumnSetModel& operator=(const ColumnSetModel&) = delete;

    // Creates the definition unless one has the id; the new one, or null (the old one stays).
    CZelHeaderColumn* AddColumn(int id, const std::string& caption, const std::string& internalName,
                                const std::string& group, int format, int width,
                                bool shownByDefault);
    // Appends the column at the end of the list's columns, when it is defined and not shown.
    void ShowColumn(int id);
    void HideColumn(int id);
    void HideAllColumns();
    // Forgets every definition and deletes every list column.
    void DeleteAllColumns();

    bool IsColumnShown(int id) const;
    // The list column index of the column, or -1.
    int FindColumnIndex(int id) const;
    // The column id of a list column (0 for an index that has none).
    int GetHeaderItemData(int index) const;
    int GetShownCount() const { return static_cast<int>(m_shown.size()); }
    CZelHeaderColumn* FindColumn(int id) const;
    // The first definition, in id order, with that internal name; or null.
    CZelHeaderColumn* FindColumnByName(const std::string& internalName) const;
    // Every definition in id order.
    std::vector<CZelHeaderColumn*> GetColumns() const;
    bool HasColumns() const { return !m_columns.empty(); }

    // Shows the saved columns of the list name (unknown names skipped) or, when none of them is
    // defined, the default columns; then the saved layout. Columns shown before stay shown.
    void LoadColumnSet(ZProfile& profile, const std::string& name);
    // The same for a list that chooses its own default columns: when none of the saved columns
    // is defined, the columns of these internal names are shown, in this order, instead of those
    // shown by default; only when none of them is defined either do those come.
    void LoadColumnSet(ZProfile& profile, const std::string& name,
                       const std::vector<std::string>& listDefaults);
    // Nothing is written while no column is shown, so the saved set stays.
    void SaveColumnSet(ZProfile& profile, const std::string& name) const;
    // Applies the saved order and widths only when each holds one sound value per shown column.
    void LoadColumnLayout(ZProfile& profile, const std::string& name);
    void SaveColumnLayout(ZProfile& profile, const std::string& name) const;
    // Whether the shown columns have the widths the profile kept for them: true from a layout
    // whose widths were applied until the columns are deleted.
    bool HasSavedWidths() const { return m_savedWidths; }

private:
    // Shows the defined columns of the internal names, in order; whether one was.
    bool ShowNamed(const std::vector<std::string>& internalNames);

    IColumnHost& m_host;
    std::map<uint32_t, std::unique_ptr<CZelHeaderColumn>> m_columns;
    std::vector<int> m_shown;  // column ids by list column index
    bool m_savedWidths = false;
};
