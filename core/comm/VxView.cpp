/*
 * Keeps a client's copy of a server table in step with the messages read from a CVxBuffer, and
 * puts its rows in display order. A column block has to come first: it builds the prototype and
 * scratch rows, without which row messages are left unread. A row message then takes the group
 * rows out, changes the rows, restores the display order and group rows, and lets EndUpdate report
 * to the observers. m_rows owns the data rows, while m_visible and m_changed hold plain pointers
 * to them and to group rows. A row's m_shown flag mirrors its place in m_visible, so both must
 * change together.
 */
#include "core/comm/VxView.h"

#include "core/comm/VxRowSorter.h"
#include "core/comm/VxViewObserver.h"
#include "core/foundation/TextFunctions.h"
#include "core/foundation/VxBuffer.h"
#include "core/kernel/VxLogWriter.h"
#include "core/model/RecordLists.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

// The fewest bytes each element of a block can take, to refuse counts the message cannot hold.
constexpr uint32_t kMinColumnGroupBytes = 1 + 4;
// The sum is 20 bytes: with 100 bytes left in the message a count of 5 can be true, while 6 would
// need 120 and is refused.
constexpr uint32_t kMinColumnBytes = 4 + 1 + 1 + 4 + 4 + 4 + 1 + 1;
// 12 bytes: the key, and 4 for each of the two copies of the value.
constexpr uint32_t kMinAttributeBytes = 4 + 4 + 4;
// 14 bytes, counting the id that the row readers take from the buffer before the body.
constexpr uint32_t kMinRowBytes = 4 + 4 + 2 + 4;

// A refused view message is worth a line, but it is no service failure.
constexpr uint8_t kRefusedLevel = 50;

// Works on its own copy, so the caller's text keeps its case. PassesFilter puts both sides of a
// comparison through it.
std::string Upper(std::string text) {
    MakeUpper(text);
    return text;
}

}  // namespace

// The view starts without columns and waiting, so added and modified rows are ignored until a
// column block and then a full view have been read.
CVxView::CVxView(const std::string& name, int32_t id, bool isPrivate, const CParameters& parameters,
                 int32_t grouping)
    : m_id(id), m_private(isPrivate), m_grouping(grouping), m_parameters(parameters) {
    SetName(name);
}

// The view is emptied before the observers hear of its end, so in OnViewDestroyed they find no
// rows or columns in it.
CVxView::~CVxView() {
    m_parameters.RemoveAll();
    Clear();
    // The list is moved to a local first, so an observer that calls DetachObserver from
    // OnViewDestroyed cannot disturb this loop.
    const std::vector<CVxViewObserver*> observers = std::move(m_observers);
    m_observers.clear();
    for (CVxViewObserver* observer : observers) {
        // Taken out before the call, so that the observer no longer lists a view that is about to
        // go.
        std::erase(observer->m_views, this);
        observer->OnViewDestroyed(this);
    }
}

void CVxView::Exchange(CParameters& /*params*/, bool /*load*/, int /*version*/) {}

void CVxView::Serialize(CVxBuffer& buffer, bool read) {
    // The attributes must come first, in the message as well as here: SerializeRows ends by
    // building group rows, which need the titles. SerializeRows also checks whether this block
    // failed.
    SerializeAttributes(buffer, read);
    SerializeRows(buffer, read);
}

// ---- Columns ----

void CVxView::SerializeColumns(CVxBuffer& buffer, bool read) {
    if (!read) {
        buffer.PutInt32(static_cast<int32_t>(m_groups.size()));
        for (const std::unique_ptr<CVxColumnGroup>& group : m_groups) {
            group->Serialize(buffer, false);
        }
        buffer.PutInt32(static_cast<int32_t>(m_columns.size()));
        for (const std::unique_ptr<CVxColumn>& column : m_columns) {
            column->Serialize(buffer, false);
        }
        return;
    }
    // The held rows have cells of the old column types and cannot take values of the new ones, so
    // they go before the new block is read.
    Clear();
    // A refused block leaves the view without columns and prototype, so later row messages are
    // skipped. The observers are still told, since their old columns are gone.
    if (!ReadColumns(buffer)) {
        LogRefused("column block");
    }
    // Filter and sort settings outlive the columns by name. Their column numbers are looked up
    // again here, because the new block may number the columns differently or lack one.
    ResolveFilterColumns();
    if (!m_sortColumnName.empty()) {
        m_sortColumnIndex = FindColumnIndex(m_sortColumnName);
    }
    NotifyColumnsChanged();
}

// Reads the groups and then the columns into locals and moves them into the view only when the
// whole block has been read, so a refusal at any point leaves no half-built set. One cell per
// column, in block order, goes into the prototype, which gives later rows their layout.
bool CVxView::ReadColumns(CVxBuffer& buffer) {
    std::vector<std::unique_ptr<CVxColumnGroup>> groups;
    std::vector<std::unique_ptr<CVxColumn>> columns;
    int32_t count = 0;
    if (!GetCappedListCount(buffer, count, kMinColumnGroupBytes)) {
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        groups.push_back(std::make_unique<CVxColumnGroup>());
        groups.back()->Serialize(buffer, true);
    }
    // The group loop runs to its end without checks, which the capped count keeps short; a failure
    // within it is caught here.
    if (buffer.Failed() || !GetCappedListCount(buffer, count, kMinColumnBytes)) {
        return false;
    }
    auto prototype = std::make_unique<CVxViewRow>(-1);
    for (int32_t i = 0; i < count; ++i) {
        auto column = std::make_unique<CVxColumn>();
        column->Serialize(buffer, true);
        // Checked before the type is used, since a column cut short has no type to rely on.
        if (buffer.Failed()) {
            return false;
        }
        std::unique_ptr<CVxViewCell> cell =
            CVxViewCell::CreateForType(static_cast<uint8_t>(column->GetType()));
        if (cell == nullptr) {
            // A column of an unknown type has no cell to read its values with.
            return false;
        }
        prototype->m_cells.push_back(std::move(cell));
        columns.push_back(std::move(column));
    }
    m_groups = std::move(groups);
    m_columns = std::move(columns);
    // The scratch row gets the same cell types as the prototype, so that its values can be
    // exchanged with those of any data row.
    m_scratch = std::make_unique<CVxViewRow>(-1);
    m_scratch->CopyCellTypes(*prototype);
    m_prototype = std::move(prototype);
    return true;
}

CVxColumn* CVxView::GetColumn(size_t index) const {
    return index < m_columns.size() ? m_columns[index].get() : nullptr;
}

CVxColumnGroup* CVxView::GetColumnGroup(size_t index) const {
    return index < m_groups.size() ? m_groups[index].get() : nullptr;
}

CVxColumn* CVxView::FindColumnByKey(const std::string& key) const {
    for (const std::unique_ptr<CVxColumn>& column : m_columns) {
        if (column->GetKey() == key) {
            return column.get();
        }
    }
    return nullptr;
}

int32_t CVxView::FindColumnIndex(const std::string& key) const {
    const CVxColumn* column = FindColumnByKey(key);
    return column != nullptr ? column->GetId() : -1;
}

// The column's id serves as the cell number, so a missing column, a null row and a missing cell
// are met by the caller in the same way, as null.
CVxViewCell* CVxView::GetCellByColumnName(const CVxViewRow* row, const std::string& key) const {
    const int32_t index = FindColumnIndex(key);
    return row != nullptr && index >= 0 ? row->GetCell(index) : nullptr;
}

// ---- Attributes ----

void CVxView::SerializeAttributes(CVxBuffer& buffer, bool read) {
    if (!read) {
        buffer.PutInt32(static_cast<int32_t>(m_attributes.size()));
        for (const auto& [key, value] : m_attributes) {
            // The value travels twice; readers keep the first.
            buffer.PutInt32(key).PutString(value).PutString(value);
        }
        return;
    }
    // The old texts go at once, and pairs read before a fault are kept. When a key comes twice,
    // the later text wins. Failure is not returned: BeginUpdate and SerializeRows ask the buffer
    // for it.
    m_attributes.clear();
    int32_t count = 0;
    if (!GetCappedListCount(buffer, count, kMinAttributeBytes)) {
        return;
    }
    std::string value;
    std::string again;
    for (int32_t i = 0; i < count; ++i) {
        int32_t key = 0;
        buffer.GetInt32(key).GetString(value).GetString(again);
        if (buffer.Failed()) {
            return;
        }
        m_attributes[key] = value;
    }
}

std::string CVxView::GetAttribute(int32_t key) const {
    const auto it = m_attributes.find(key);
    return it != m_attributes.end() ? it->second : std::string();
}

// ---- Rows ----

CVxViewRow* CVxView::FindRow(int32_t id) const {
    const auto it = m_rows.find(id);
    return it != m_rows.end() ? it->second.get() : nullptr;
}

// The pointers are good only while the observers are being told, because EndUpdate frees the rows
// right after.
std::vector<CVxViewRow*> CVxView::GetRemovedRows() const {
    std::vector<CVxViewRow*> rows;
    rows.reserve(m_removed.size());
    for (const std::unique_ptr<CVxViewRow>& row : m_removed) {
        rows.push_back(row.get());
    }
    return rows;
}

bool CVxView::ReadRowCount(CVxBuffer& buffer, int32_t& count) {
    return GetCappedListCount(buffer, count, kMinRowBytes);
}

// The exchange leaves the old values in the scratch row, to be read over next time. The row object
// itself stays, so pointers to it in m_visible and m_changed remain good.
bool CVxView::ReadRowBody(CVxBuffer& buffer, CVxViewRow& row) {
    m_scratch->Serialize(buffer, true);
    if (buffer.Failed()) {
        return false;
    }
    row.SwapValues(*m_scratch);
    return true;
}

// Needs no scratch row, since a row cut short is simply dropped. The cell types must be in place
// before Serialize, which reads the values through the cells.
std::unique_ptr<CVxViewRow> CVxView::ReadNewRow(CVxBuffer& buffer, int32_t id) {
    auto row = std::make_unique<CVxViewRow>(id);
    row->CopyCellTypes(*m_prototype);
    row->Serialize(buffer, true);
    if (buffer.Failed()) {
        return nullptr;
    }
    return row;
}

void CVxView::SerializeRows(CVxBuffer& buffer, bool read) {
    if (!read) {
        buffer.PutInt32(static_cast<int32_t>(m_rows.size()));
        for (const auto& entry : m_rows) {
            entry.second->Serialize(buffer, false);
        }
        return;
    }
    // Set before the checks below, so the waiting ends even when this full view is not applied.
    m_waiting = false;
    if (m_observers.empty() || m_prototype == nullptr) {
        return;
    }
    // Without a readable attribute block the start of the rows is unknown. The held rows stay as
    // they are and the observers are not told.
    if (buffer.Failed()) {
        LogRefused("attribute block");
        return;
    }
    m_updating = true;
    m_changed.clear();
    RemoveGroupRows();
    NotifyRowsChanging(CVxViewObserver::kAllRows);
    // The full view is applied by mark and sweep. With rows 1, 2 and 3 held and 2, 3 and 4 sent,
    // rows 2 and 3 change in place, 4 is added, and 1 stays unmarked and is taken out below.
    for (const auto& entry : m_rows) {
        entry.second->m_seen = false;
    }
    bool complete = true;
    int32_t count = 0;
    if (!ReadRowCount(buffer, count)) {
        complete = false;
    }
    for (int32_t i = 0; complete && i < count; ++i) {
        int32_t id = 0;
        buffer.GetInt32(id);
        // Existing rows are kept and refilled rather than replaced, so an observer's pointer to a
        // row lives through a full view that still contains it.
        CVxViewRow* row = buffer.Failed() ? nullptr : FindRow(id);
        if (row != nullptr) {
            complete = ReadRowBody(buffer, *row);
        } else if (!buffer.Failed()) {
            std::unique_ptr<CVxViewRow> added = ReadNewRow(buffer, id);
            if (added != nullptr) {
                row = added.get();
                m_rows.emplace(id, std::move(added));
                AppendVisible(row);
            }
        }
        if (row == nullptr || buffer.Failed()) {
            complete = false;
            break;
        }
        row->m_seen = true;
        m_changed.push_back(row);
    }
    if (complete) {
        // Rows the server no longer sends are gone; after a refused block nothing is known of
        // the rest, so they stay.
        for (const auto& entry : m_rows) {
            if (!entry.second->m_seen) {
                entry.second->m_shown = false;
            }
        }
        // Must come before the erase from m_rows: EraseHidden looks at each row in m_visible, and
        // those rows must still exist.
        EraseHidden();
        std::erase_if(m_rows, [](const auto& entry) { return !entry.second->m_seen; });
    } else {
        LogRefused("row block");
    }
    Sort();
    if (m_filterActive && m_private) {
        ResolveFilterColumns();
        // ApplyFilter judges only the rows in m_changed, so the list is filled with the whole
        // table for this pass. It is emptied afterwards, which leaves just the group rows, if any,
        // for the observers to find there.
        m_changed.clear();
        for (const auto& entry : m_rows) {
            m_changed.push_back(entry.second.get());
        }
        ApplyFilter();
        m_changed.clear();
    }
    // Comes after sorting and filtering, because a header is placed where the group number changes
    // in the final order.
    UpdateGroupRows();
    EndUpdate(CVxViewObserver::kAllRows);
}

// The observers are told while the old rows and attributes are still in place. After a false
// return the caller must still go on to EndUpdate, which resets m_updating and carries out a
// delayed Clear.
bool CVxView::BeginUpdate(int32_t kind, CVxBuffer& buffer) {
    m_updating = true;
    m_changed.clear();
    NotifyRowsChanging(kind);
    SerializeAttributes(buffer, true);
    RemoveGroupRows();
    if (buffer.Failed()) {
        LogRefused("attribute block");
        return false;
    }
    return true;
}

// Full and added updates are told in one call of their own kind; the others are split into a
// modified and a removed call. A removal in a grouped view with two titles puts four group rows
// into m_changed, so observers hear kRowsModified first and kRowsRemoved after it.
void CVxView::EndUpdate(int32_t kind) {
    if (kind == CVxViewObserver::kAllRows || kind == CVxViewObserver::kRowsAdded) {
        NotifyRowsChanged(kind);
        m_changed.clear();
        // Surplus group rows are out of the visible list the observers have just read.
        m_removed.clear();
    } else {
        if (!m_changed.empty()) {
            NotifyRowsChanged(CVxViewObserver::kRowsModified);
            m_changed.clear();
        }
        if (!m_removed.empty()) {
            NotifyRowsChanged(CVxViewObserver::kRowsRemoved);
            // Frees the removed rows, which had to live until the observers had read them.
            m_removed.clear();
        }
    }
    m_updating = false;
    // The last observer left during this update; the emptying that DetachObserver put off is done
    // now that no code works on the rows.
    if (m_clearPending) {
        m_clearPending = false;
        Clear();
    }
}

void CVxView::ApplyAddedRows(CVxBuffer& buffer) {
    if (m_observers.empty() || m_waiting || m_prototype == nullptr) {
        return;
    }
    // A refused attribute block skips only the reading. The steps below still run, to bring back
    // the group rows that BeginUpdate took out.
    if (BeginUpdate(CVxViewObserver::kRowsAdded, buffer)) {
        ReadNewRows(buffer);
    }
    Sort();
    // New rows were made visible as they were read, so the filter has to follow to take out those
    // that do not pass.
    ApplyFilter();
    UpdateGroupRows();
    EndUpdate(CVxViewObserver::kRowsAdded);
}

// Rows read before a fault stay in the view and in m_changed, and the rest of the message is given
// up.
void CVxView::ReadNewRows(CVxBuffer& buffer) {
    int32_t count = 0;
    if (!ReadRowCount(buffer, count)) {
        LogRefused("row block");
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        int32_t id = 0;
        buffer.GetInt32(id);
        if (buffer.Failed()) {
            break;
        }
        if (CVxViewRow* held = FindRow(id)) {
            // The server restarted the row: its new values replace the held ones in place.
            if (!ReadRowBody(buffer, *held)) {
                break;
            }
            // An id may come twice in one message; the row is still listed once among the changed
            // rows.
            if (std::find(m_changed.begin(), m_changed.end(), held) == m_changed.end()) {
                m_changed.push_back(held);
            }
            continue;
        }
        std::unique_ptr<CVxViewRow> row = ReadNewRow(buffer, id);
        if (row == nullptr) {
            break;
        }
        // The plain pointer is taken before the move, which leaves the owning one null.
        CVxViewRow* added = row.get();
        m_rows.emplace(id, std::move(row));
        AppendVisible(added);
        m_changed.push_back(added);
    }
    if (buffer.Failed()) {
        LogRefused("row block");
    }
}

void CVxView::ApplyModifiedRows(CVxBuffer& buffer) {
    if (m_observers.empty() || m_waiting || m_prototype == nullptr) {
        return;
    }
    if (BeginUpdate(CVxViewObserver::kRowsModified, buffer)) {
        int32_t count = 0;
        bool complete = ReadRowCount(buffer, count);
        for (int32_t i = 0; complete && i < count; ++i) {
            int32_t id = 0;
            buffer.GetInt32(id);
            // An id that could not be read takes the same branch as an unknown one, where the
            // check of the buffer then ends the loop.
            CVxViewRow* row = buffer.Failed() ? nullptr : FindRow(id);
            if (row == nullptr) {
                // An unknown row is read and dropped, so the rest stays in step.
                m_scratch->Serialize(buffer, true);
                complete = !buffer.Failed();
            } else if ((complete = ReadRowBody(buffer, *row))) {
                m_changed.push_back(row);
            }
        }
        if (!complete) {
            LogRefused("row block");
        }
    }
    Sort();
    ApplyFilter();
    UpdateGroupRows();
    EndUpdate(CVxViewObserver::kRowsModified);
}

// A removed row comes with a full body, which is read into the row first, so observers see its
// last values when told of the removal. No sorting follows, as taking rows out leaves the others
// in order.
void CVxView::ApplyRemovedRows(CVxBuffer& buffer) {
    if (m_observers.empty() || m_prototype == nullptr) {
        return;
    }
    if (BeginUpdate(CVxViewObserver::kRowsRemoved, buffer)) {
        int32_t count = 0;
        bool complete = ReadRowCount(buffer, count);
        for (int32_t i = 0; complete && i < count; ++i) {
            int32_t id = 0;
            buffer.GetInt32(id);
            const auto it = buffer.Failed() ? m_rows.end() : m_rows.find(id);
            // Also reached when an id comes a second time in the message: the first time took the
            // row out of m_rows.
            if (it == m_rows.end()) {
                m_scratch->Serialize(buffer, true);
                complete = !buffer.Failed();
            } else if ((complete = ReadRowBody(buffer, *it->second))) {
                it->second->m_shown = false;
                // Ownership passes to m_removed before the map entry is erased. This keeps the row
                // alive for EraseHidden below and for the observers.
                m_removed.push_back(std::move(it->second));
                m_rows.erase(it);
            }
        }
        EraseHidden();
        if (!complete) {
            LogRefused("row block");
        }
    }
    UpdateGroupRows();
    EndUpdate(CVxViewObserver::kRowsRemoved);
}

// ---- Visible rows and group rows ----

void CVxView::AppendVisible(CVxViewRow* row) {
    // The flag check keeps a row from standing twice in the list.
    if (!row->m_shown) {
        row->m_shown = true;
        m_visible.push_back(row);
    }
}

// One pass that keeps the order of the remaining rows. It reads each listed row, so callers mark
// rows first and free them only afterwards.
void CVxView::EraseHidden() {
    std::erase_if(m_visible, [](const CVxViewRow* row) { return !row->m_shown; });
}

// The group rows leave the visible list but stay in m_groupRows, to be used again by
// UpdateGroupRows. Sorting must not meet them, as their place depends on the sorted order.
void CVxView::RemoveGroupRows() {
    for (const std::unique_ptr<CVxViewRow>& row : m_groupRows) {
        row->m_shown = false;
    }
    EraseHidden();
}

// Expects m_visible in its final order and without group rows. Rows of groups 1, 1, 2 with titles
// for both become spacer, header 1, row, row, spacer, header 2, row: three entries grow to seven.
void CVxView::UpdateGroupRows() {
    if (m_grouping == 0 || m_attributes.empty() || m_prototype == nullptr) {
        return;
    }
    // Two group rows per titled group: a spacer and a header.
    const size_t wanted = 2 * m_attributes.size();
    while (m_groupRows.size() < wanted) {
        auto row = std::make_unique<CVxViewRow>(-1);
        row->CopyCellTypes(*m_prototype);
        row->m_groupRow = true;
        m_groupRows.push_back(std::move(row));
    }
    // With 6 group rows held and 4 wanted, the first 2 move to m_removed. They are not freed here,
    // because observers may still refer to them until the update has been told.
    if (m_groupRows.size() > wanted) {
        const auto surplus =
            m_groupRows.begin() + static_cast<std::ptrdiff_t>(m_groupRows.size() - wanted);
        for (auto it = m_groupRows.begin(); it != surplus; ++it) {
            m_removed.push_back(std::move(*it));
        }
        m_groupRows.erase(m_groupRows.begin(), surplus);
    }
    // A group row may now stand for another group than before, so each is reported as changed,
    // whether or not it finds a place below.
    for (const std::unique_ptr<CVxViewRow>& row : m_groupRows) {
        m_changed.push_back(row.get());
    }
    std::vector<CVxViewRow*> ordered;
    ordered.reserve(m_visible.size() + wanted);
    // Rows of group -1 at the top therefore get no header.
    int32_t previous = -1;
    size_t next = 0;
    for (CVxViewRow* row : m_visible) {
        if (row->m_group != previous) {
            // A group without a title starts no header. The first test stops when the pairs are
            // used up: with two titles and rows in group order 1, 2, 1, the third run gets none.
            if (next + 1 < m_groupRows.size() && m_attributes.count(row->m_group) != 0) {
                CVxViewRow* spacer = m_groupRows[next++].get();
                CVxViewRow* header = m_groupRows[next++].get();
                spacer->m_group = -1;
                header->m_group = row->m_group;
                spacer->m_shown = true;
                header->m_shown = true;
                ordered.push_back(spacer);
                ordered.push_back(header);
            }
            previous = row->m_group;
        }
        ordered.push_back(row);
    }
    m_visible.swap(ordered);
}

// ---- Sorting and filtering ----

void CVxView::SetSortColumn(const std::string& key, bool ascending) {
    m_sortColumnName = key;
    m_sortAscending = ascending;
    m_sortColumnIndex = FindColumnIndex(key);
    // Group rows go out before the sort and are placed anew after it, for the new order.
    RemoveGroupRows();
    Sort();
    UpdateGroupRows();
    // Nobody is told of this order change through the changed rows.
    m_changed.clear();
    m_removed.clear();
}

// m_changed is sorted by the same rule as m_visible, so observers read the changed rows in display
// order. When the sorter has nothing to sort by, both lists keep their order.
void CVxView::Sort() {
    const CVxRowSorter sorter(*this);
    if (!sorter.Sorts()) {
        return;
    }
    sorter.Sort(m_visible);
    sorter.Sort(m_changed);
}

bool CVxView::SetFilter(const std::vector<std::string>& keys,
                        const std::vector<std::string>& values, int32_t mode, bool substring) {
    if (!m_private || mode < 0 || mode > 3) {
        return false;
    }
    m_filterKeys = keys;
    m_filterValues = values;
    // Gives each key a value, which ResolveFilterColumns relies on: three keys with one value get
    // two empty texts, and surplus values are dropped.
    m_filterValues.resize(m_filterKeys.size());
    ResolveFilterColumns();
    m_filterMode = mode;
    m_filterActive = true;
    m_filterSubstring = substring;
    // The whole table goes through m_changed, since a new filter can alter the standing of rows
    // that no message touched. The list is emptied afterwards and no observer is told.
    m_changed.clear();
    for (const auto& entry : m_rows) {
        m_changed.push_back(entry.second.get());
    }
    ApplyFilter();
    m_changed.clear();
    return true;
}

void CVxView::ClearFilter() {
    m_filterKeys.clear();
    m_filterValues.clear();
    m_filterColumns.clear();
    m_filterColumnValues.clear();
    m_filterActive = false;
    m_filterMode = 1;
    // The flags must be reset before the list is rebuilt, or AppendVisible would skip the rows.
    // They return in id order, the order of the map, until Sort arranges them.
    for (CVxViewRow* row : m_visible) {
        row->m_shown = false;
    }
    m_visible.clear();
    for (const auto& entry : m_rows) {
        AppendVisible(entry.second.get());
    }
    m_changed.clear();
    Sort();
}

// Builds two lists that run in step, column number and value, from the keys that have a column.
// With keys A and B and a column only for B, each list has one entry. A stays in m_filterKeys, so
// a later column block can bring it into play.
void CVxView::ResolveFilterColumns() {
    m_filterColumns.clear();
    m_filterColumnValues.clear();
    for (size_t i = 0; i < m_filterKeys.size(); ++i) {
        const int32_t index = FindColumnIndex(m_filterKeys[i]);
        if (index != -1) {
            m_filterColumns.push_back(index);
            m_filterColumnValues.push_back(m_filterValues[i]);
        }
    }
}

bool CVxView::PassesFilter(const CVxViewRow& row) const {
    // Modes 0 and 3 start shown and lose it at the first entry that fails; modes 1 and 2 start
    // hidden and need one entry that holds. With no usable column, 0 and 3 therefore show the row
    // and 1 and 2 hide it. For texts A and X against values A and B, modes 1 and 2 show the row, 0
    // and 3 do not.
    bool shown = m_filterMode == 0 || m_filterMode == 3;
    for (size_t i = 0; i < m_filterColumns.size(); ++i) {
        const CVxViewCell* cell = row.GetCell(m_filterColumns[i]);
        // A missing cell is compared as an empty text.
        const std::string text = cell != nullptr ? cell->GetText() : std::string();
        const std::string& value = m_filterColumnValues[i];
        switch (m_filterMode) {
            case 0:
                shown = shown && text == value;
                break;
            case 1:
                if (m_filterSubstring ? Upper(text).find(Upper(value)) != std::string::npos
                                      : text == value) {
                    shown = true;
                }
                break;
            case 2:
                if (m_filterSubstring ? Upper(text).find(Upper(value)) == std::string::npos
                                      : text != value) {
                    shown = true;
                }
                break;
            // This is mode 3, as SetFilter refuses modes outside 0 to 3.
            default:
                shown = shown && text != value;
                break;
        }
    }
    return shown;
}

// Looks only at the rows in m_changed, which the caller must have filled; other rows keep their
// standing.
void CVxView::ApplyFilter() {
    if (!m_private || !m_filterActive) {
        return;
    }
    bool hidden = false;
    for (CVxViewRow* row : m_changed) {
        if (row->m_groupRow) {
            continue;
        }
        if (PassesFilter(*row)) {
            AppendVisible(row);
        } else if (row->m_shown) {
            row->m_shown = false;
            hidden = true;
        }
    }
    // Rows are only marked in the loop and taken out here in a single pass, and not at all when
    // none was hidden.
    if (hidden) {
        EraseHidden();
    }
}

// ---- Export ----

std::string CVxView::ExportJson() const {
    std::string json = "\"columns\":[";
    for (size_t i = 0; i < m_columns.size(); ++i) {
        json += i == 0 ? "\"" : ",\"";
        json += m_columns[i]->GetKey();
        json += '"';
    }
    json += "],\n\"rows\":[";
    for (size_t r = 0; r < m_visible.size(); ++r) {
        json += r == 0 ? "\n[" : ",\n[";
        for (size_t i = 0; i < m_columns.size(); ++i) {
            // Cells are taken by position, in the order in which ReadColumns laid them out. A
            // missing cell still gives an empty text, so each row has as many entries as there are
            // columns.
            const CVxViewCell* cell = m_visible[r]->GetCell(static_cast<int32_t>(i));
            json += i == 0 ? "\"" : ",\"";
            if (cell != nullptr) {
                json += EscapeBackslashQuotes(cell->GetText());
            }
            json += '"';
        }
        json += ']';
    }
    json += "\n]";
    // Runs over the finished text, so keys and cell texts are covered alike.
    ReplaceAll(json, "lgHeader", "");
    ReplaceAll(json, "lgLabel", "");
    return json;
}

// Column keys serve as attribute names throughout. A column with key price and caption Price gives
// price="Price" in the columns element and price="12" in a row whose cell reads 12.
std::string CVxView::ExportXml() const {
    std::string xml = "<table><columns ";
    for (const std::unique_ptr<CVxColumn>& column : m_columns) {
        xml += column->GetKey();
        xml += "=\"";
        xml += EscapeXml(column->GetCaption());
        xml += "\" ";
    }
    xml += "/>";
    for (const CVxViewRow* row : m_visible) {
        xml += "<row ";
        for (size_t i = 0; i < m_columns.size(); ++i) {
            const CVxViewCell* cell = row->GetCell(static_cast<int32_t>(i));
            xml += m_columns[i]->GetKey();
            xml += "=\"";
            if (cell != nullptr) {
                xml += EscapeXml(cell->GetText());
            }
            xml += "\" ";
        }
        xml += "/>";
    }
    xml += "</table>";
    return xml;
}

// ---- Observers ----

bool CVxView::AttachObserver(CVxViewObserver* observer) {
    if (observer == nullptr) {
        return false;
    }
    bool added = false;
    if (std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end()) {
        m_observers.push_back(observer);
        added = true;
    }
    // The observer's list knows the view too, so that its destructor detaches it.
    if (std::find(observer->m_views.begin(), observer->m_views.end(), this) ==
        observer->m_views.end()) {
        observer->m_views.push_back(this);
    }
    // An observer attached a second time gets these calls too, although the result is false.
    // Columns are told before rows, so that it can set up the columns the rows are shown in.
    if (!m_columns.empty()) {
        observer->OnViewColumnsChanged(this);
        observer->OnViewRowsChanged(CVxViewObserver::kAllRows, this);
    }
    return added;
}

void CVxView::DetachObserver(CVxViewObserver* observer) {
    // A null observer removes nothing, but the steps below still run when the view has no
    // observers.
    if (observer != nullptr) {
        std::erase(m_observers, observer);
        std::erase(observer->m_views, this);
    }
    if (!m_observers.empty()) {
        return;
    }
    // An update is still working on the rows and the prototype, so emptying the view now would
    // pull them away beneath it. EndUpdate does it instead; name and parameters go at once.
    if (m_updating) {
        m_clearPending = true;
    } else {
        Clear();
    }
    m_parameters.RemoveAll();
    SetName(std::string());
    m_waiting = false;
}

// The lists of plain pointers are emptied along with the rows they point to. Observers, sort and
// filter settings and the waiting flag stay. Without a prototype, row messages are ignored until
// the next column block.
void CVxView::Clear() {
    m_visible.clear();
    m_changed.clear();
    m_removed.clear();
    m_groupRows.clear();
    m_rows.clear();
    m_attributes.clear();
    m_columns.clear();
    m_groups.clear();
    m_prototype.reset();
    m_scratch.reset();
}

// Walks a copy because a callback may attach or detach observers and so change m_observers. One
// attached meanwhile is not in the copy and is not called in this round.
template <typename Call>
void CVxView::Notify(Call call) {
    // An observer may leave during the calls; one that has left is not called any more.
    const std::vector<CVxViewObserver*> observers = m_observers;
    for (CVxViewObserver* observer : observers) {
        if (std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end()) {
            call(*observer);
        }
    }
}

void CVxView::NotifyColumnsChanged() {
    Notify([this](CVxViewObserver& observer) { observer.OnViewColumnsChanged(this); });
}

void CVxView::NotifyRowsChanging(int32_t kind) {
    Notify([this, kind](CVxViewObserver& observer) { observer.OnViewRowsChanging(kind, this); });
}

void CVxView::NotifyRowsChanged(int32_t kind) {
    Notify([this, kind](CVxViewObserver& observer) { observer.OnViewRowsChanged(kind, this); });
}

void CVxView::LogRefused(const char* what) {
    if (m_logWriter == nullptr) {
        return;
    }
    char text[160];
    // The size limit cuts an overlong line short, and the text stays terminated.
    std::snprintf(text, sizeof text, "Refused a short or corrupt %s of view %d", what,
                  static_cast<int>(m_id));
    m_logWriter->WriteLog("refusedmessage", text, kRefusedLevel, 0);
}
