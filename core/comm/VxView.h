#pragma once

#include "core/comm/VxColumn.h"
#include "core/comm/VxColumnGroup.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/Parameters.h"
#include "core/foundation/VxObject.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CVxBuffer;
class CVxLogWriter;
class CVxViewObserver;

// A client's mirror of one of the server's named table views: columns and column groups, rows by
// id, numbered attribute texts (the titles of row groups), and the rows in display order, which
// lists and feeds read. The mirror is filled from the view messages only; the display order
// (sorting, a row filter on private views, group rows) is made here.
//
// Reading a message is checked: a column block with a type code outside 0-9, a short block or a
// count beyond the message is refused, and a row that runs past the message ends the message.
// Rows read before the fault are applied and the observers told as usual; the refusal is logged.
//
// A view, its rows and its observers belong to the thread on which its client receives the view
// messages; nothing is locked.
class CVxView : public CVxObject {
public:
    CVxView(const std::string& name, int32_t id, bool isPrivate, const CParameters& parameters,
            int32_t grouping);
    ~CVxView() override;
    CVxView(const CVxView&) = delete;
    CVxView& operator=(const CVxView&) = delete;

    // Views have no parameter-set form.
    void Exchange(CParameters& params, bool load, int version = -1) override;
    // The full view (message 0x8024): the attribute block, then the row block.
    void Serialize(CVxBuffer& buffer, bool read) override;
    // The column block (the answer to the subscription). Reading replaces the columns, drops
    // every row until the next full view, and tells the observers.
    virtual void SerializeColumns(CVxBuffer& buffer, bool read);
    virtual void SerializeAttributes(CVxBuffer& buffer, bool read);
    virtual void SerializeRows(CVxBuffer& buffer, bool read);
    // Adds the observer unless it is there; when the view has columns the observer hears of them
    // and of the rows at once. Returns true when the observer was added.
    virtual bool AttachObserver(CVxViewObserver* observer);
    // Removes the observer; with none left the view is emptied, loses its name and parameters
    // and stops waiting.
    virtual void DetachObserver(CVxViewObserver* observer);

    // The update messages 0x8025, 0x8026 and 0x8027 after the view id. Added and modified rows
    // are read only while the view has observers and has had its first full view, removed rows
    // while it has observers. An added row whose id is held already is applied as a change.
    void ApplyAddedRows(CVxBuffer& buffer);
    void ApplyModifiedRows(CVxBuffer& buffer);
    void ApplyRemovedRows(CVxBuffer& buffer);

    // The writer of the log lines of refused messages; null writes none.
    void SetLogWriter(CVxLogWriter* logWriter) { m_logWriter = logWriter; }

    int32_t GetId() const { return m_id; }
    bool IsPrivate() const { return m_private; }
    int32_t GetGrouping() const { return m_grouping; }
    // From creation until the first full view has been applied.
    bool IsWaiting() const { return m_waiting; }
    const CParameters& GetParameters() const { return m_parameters; }
    size_t GetObserverCount() const { return m_observers.size(); }

    size_t GetColumnCount() const { return m_columns.size(); }
    // Null when the index is not below the count.
    CVxColumn* GetColumn(size_t index) const;
    size_t GetColumnGroupCount() const { return m_groups.size(); }
    CVxColumnGroup* GetColumnGroup(size_t index) const;
    // The first column whose key equals the key exactly, or null; FindColumnIndex gives its id,
    // or -1.
    CVxColumn* FindColumnByKey(const std::string& key) const;
    int32_t FindColumnIndex(const std::string& key) const;
    // The row's cell in the column with that key, or null.
    CVxViewCell* GetCellByColumnName(const CVxViewRow* row, const std::string& key) const;
    // The attribute text under the key, or the empty text.
    std::string GetAttribute(int32_t key) const;
    const std::map<int32_t, std::string>& GetAttributes() const { return m_attributes; }

    // The rows in display order, group rows included and filtered rows left out.
    size_t GetVisibleRowCount() const { return m_visible.size(); }
    CVxViewRow* GetVisibleRow(size_t index) const {
        return index < m_visible.size() ? m_visible[index] : nullptr;
    }
    const std::vector<CVxViewRow*>& GetVisibleRows() const { return m_visible; }
    // The rows touched by the update being told (kinds 0 to 2), and the rows it took out (kind 3).
    const std::vector<CVxViewRow*>& GetChangedRows() const { return m_changed; }
    std::vector<CVxViewRow*> GetRemovedRows() const;
    size_t GetRowCount() const { return m_rows.size(); }
    CVxViewRow* FindRow(int32_t id) const;

    // Sorting by the column with the key; a key no column has leaves the rows unsorted. The
    // caller redraws; observers are not told.
    void SetSortColumn(const std::string& key, bool ascending);
    int32_t GetSortColumnIndex() const { return m_sortColumnIndex; }
    const std::string& GetSortColumnName() const { return m_sortColumnName; }
    bool IsSortAscending() const { return m_sortAscending; }
    void Sort();

    // A row filter on a private view (a shared view ignores it): the texts of the rows' cells in
    // the columns of the keys against the values. Mode 0 shows rows that match every entry, 1
    // rows that match one, 2 rows that fail one and 3 rows that match none; with `substring`,
    // modes 1 and 2 look for the value in the text without regard to case. Keys that name no
    // column take no part. False, with nothing changed, for a shared view or another mode.
    bool SetFilter(const std::vector<std::string>& keys, const std::vector<std::string>& values,
                   int32_t mode, bool substring);
    // Every row visible again, sorted; group rows come back with the next update.
    void ClearFilter();
    bool IsFilterActive() const { return m_filterActive; }

    // The columns and the visible rows as JSON members (no enclosing braces), the language-key
    // prefixes taken out.
    std::string ExportJson() const;
    // The columns and the visible rows as one XML table element.
    std::string ExportXml() const;

private:
    void Clear();
    // False, with the view left without columns, when the block is refused.
    bool ReadColumns(CVxBuffer& buffer);
    // Reads one row's body into the row, through the scratch row, so that a row cut short
    // changes nothing; false when it ran past the message.
    bool ReadRowBody(CVxBuffer& buffer, CVxViewRow& row);
    // A new row of the prototype's cell types read from the buffer; null when it ran past the
    // message.
    std::unique_ptr<CVxViewRow> ReadNewRow(CVxBuffer& buffer, int32_t id);
    // Reads a row count that the bytes left can hold.
    bool ReadRowCount(CVxBuffer& buffer, int32_t& count);
    // Starts an update of a kind: observers told, attributes read, group rows taken out. False
    // when the attribute block was refused.
    bool BeginUpdate(int32_t kind, CVxBuffer& buffer);
    // Tells the observers of the changed and removed rows of an update, then drops them.
    void EndUpdate(int32_t kind);
    void ReadNewRows(CVxBuffer& buffer);
    void AppendVisible(CVxViewRow* row);
    // Takes the rows marked hidden out of the visible list.
    void EraseHidden();
    void RemoveGroupRows();
    void UpdateGroupRows();
    void ResolveFilterColumns();
    void ApplyFilter();
    bool PassesFilter(const CVxViewRow& row) const;
    void DeleteRemovedRows();
    void LogRefused(const char* what);

    template <typename Call>
    void Notify(Call call);
    void NotifyColumnsChanged();
    void NotifyRowsChanging(int32_t kind);
    void NotifyRowsChanged(int32_t kind);

    std::vector<CVxViewObserver*> m_observers;
    int32_t m_id;
    bool m_waiting = true;
    bool m_private;
    int32_t m_grouping;
    std::unique_ptr<CVxViewRow> m_prototype;
    // Rows are read into this one and then exchanged with the row they are for.
    std::unique_ptr<CVxViewRow> m_scratch;
    std::vector<std::unique_ptr<CVxColumnGroup>> m_groups;
    std::vector<std::unique_ptr<CVxColumn>> m_columns;
    std::map<int32_t, std::unique_ptr<CVxViewRow>> m_rows;
    std::map<int32_t, std::string> m_attributes;
    std::vector<std::unique_ptr<CVxViewRow>> m_groupRows;
    std::vector<CVxViewRow*> m_visible;
    std::vector<CVxViewRow*> m_changed;
    std::vector<std::unique_ptr<CVxViewRow>> m_removed;
    CParameters m_parameters;

    std::string m_sortColumnName;
    bool m_sortAscending = true;
    int32_t m_sortColumnIndex = -1;

    bool m_filterActive = false;
    int32_t m_filterMode = 0;
    bool m_filterSubstring = false;
    std::vector<std::string> m_filterKeys;
    std::vector<std::string> m_filterValues;
    std::vector<int32_t> m_filterColumns;
    std::vector<std::string> m_filterColumnValues;

    CVxLogWriter* m_logWriter = nullptr;
    // An observer that leaves during a notification empties the view only once the update ends.
    bool m_updating = false;
    bool m_clearPending = false;
};
