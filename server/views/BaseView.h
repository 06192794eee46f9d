#pragma once

#include "core/foundation/Parameters.h"
#include "core/kernel/Client.h"
#include "core/kernel/ComputerId.h"
#include "server/views/RowIdMap.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CBaseDataCommInterface;
class CBaseField;
class CBaseModule;
class CBaseViewRow;
class CMessage;
class CVxBuffer;

// The base of every named table the server publishes: columns and column groups, rows in their
// order and by row id, numbered texts (the headings rows stand under), the view's parameters and
// its subscribers. It writes every message a view sends: the columns (0x8021) to one subscriber
// and the row updates 0x8024-0x8027, built once and sent to each subscriber with the
// subscriber's own handle in front; a large update's rows are shared by the subscribers'
// messages, not copied (CMessage::ShareTail).
//
// A concrete view defines its columns and first rows in DefineColumns, observes what it shows and
// turns each change into one update message. A subscription is one (address, handle): a view
// holds at most one subscriber per pair.
//
// Used on the result manager's thread, as every view and its rows; nothing is locked.
class CBaseView {
public:
    static constexpr uint32_t kNoGroup = 255;
    static constexpr int kKindAll = 0;
    static constexpr int kKindAdded = 1;
    static constexpr int kKindModified = 2;
    static constexpr int kKindRemoved = 3;
    // Column alignments.
    static constexpr uint8_t kAlignLeft = 0;
    static constexpr uint8_t kAlignRight = 1;

    // A column as the view defines it; clients read it into their CVxColumn.
    struct Column {
        uint32_t id = 0;
        // The group last added before the column; kNoGroup without groups.
        uint32_t group = kNoGroup;
        uint8_t type = 0;
        // Empty unless the column has a title of its own; clients then show the key's text.
        std::string title;
        std::string key;
        int32_t width = 0;
        uint8_t alignment = 0;
        // Bit 0 shown by default, bit 1 the second flag.
        uint8_t flags = 0;
    };
    struct ColumnGroup {
        uint32_t id = 0;
        std::string key;
    };

    // Neither is owned. The view is named "Uninitialized" until Initialize.
    CBaseView(CBaseModule* owner, CBaseDataCommInterface* data);
    virtual ~CBaseView();
    CBaseView(const CBaseView&) = delete;
    CBaseView& operator=(const CBaseView&) = delete;

    // Reads the view's parameters, adds its groups and columns, attaches to what it observes and
    // builds its first rows; false when what it shows does not exist (the view stays as built).
    virtual bool DefineColumns() = 0;
    // The whole row set (kind 0) to one subscriber.
    virtual void SendAllRows(const CClient& client);

    // Names the view, copies the parameters and defines the columns. Called once, right after
    // creation.
    void Initialize(const CParameters& parameters, const std::string& name);

    // Columns added afterwards belong to the group.
    void AddColumnGroup(const std::string& key);
    Column& AddColumn(uint8_t type, const std::string& key, int32_t width, uint8_t alignment,
                      bool shown, bool secondFlag = false, const std::string& title = {});
    // A column of a user-defined field: its name as title (a blank for an empty name), its key,
    // width and alignment; not shown.
    Column& AddFieldColumn(uint8_t type, const CBaseField& field);
    // One text column per field of the store's field list of that kind.
    void AddFieldColumns(uint32_t kind);
    // Removes every column and column group, for a view whose columns follow what it shows;
    // the subscribers learn the new ones from SendColumns.
    void ClearColumns();
    // The competitor column group; its cells come from CBaseViewRow::PutCompetitorCells.
    void AddCompetitorColumnGroup(bool extended);
    // Its first five columns (number, first and last name, name, class) alone, for views that
    // follow them with columns of their own; with `showable` off none is shown by default.
    void AddCompetitorNameColumns(bool showable);

    // Appends the row and enters it under its id (replacing an entry of the same id there; the
    // earlier row stays in the order). Returns the row.
    CBaseViewRow* AddRow(std::unique_ptr<CBaseViewRow> row);
    CBaseViewRow* FindRow(uint32_t rowId) const;
    // The id itself when it is set (not -1) and no row of the view has it; otherwise the first
    // id counting down from 0xFFFFFFFE that no row has. Rows keyed by a passing id take it, so
    // that rows without a passing, or of the same passing, never share an id.
    uint32_t GetFreeRowId(uint32_t naturalId) const;
    // Takes the row out of the id map and the order and deletes it.
    void RemoveRow(CBaseViewRow* row);
    // Takes the row out of the id map and the order; the row when it was in the order, else null.
    std::unique_ptr<CBaseViewRow> DetachRow(CBaseViewRow* row);
    void DeleteAllRows();
    // Empties the id map and the order and hands the rows to the caller.
    std::vector<std::unique_ptr<CBaseViewRow>> ForgetAllRows();
    // The rows in their order.
    std::vector<CBaseViewRow*> GetRowOrder() const;
    size_t GetRowCount() const { return m_rows.size(); }

    // Numbered texts, written in ascending key order into every update.
    void SetText(uint32_t key, const std::string& text) { m_texts[key] = text; }
    void ClearTexts() { m_texts.clear(); }
    const std::map<uint32_t, std::string>& GetTexts() const { return m_texts; }

    // A subscriber for the request's source address with the handle; an existing subscription of
    // the same address and handle is returned as it is.
    const CClient& AddSubscriber(const CMessage& request, uint32_t handle);
    // Ends the subscription of the address with the handle, or every subscription of the
    // address with kAnyHandle (-1). True when the view has no subscriber left.
    bool RemoveSubscriber(uint16_t module, uint32_t process, ComputerId computer, int64_t handle);
    const CClient* FindSubscriber(uint16_t module, uint32_t process, ComputerId computer,
                                  uint32_t handle) const;
    size_t GetSubscriberCount() const { return m_subscribers.size(); }
    // In subscription order; the handle is each one's first key part.
    const std::vector<CClient>& GetSubscribers() const { return m_subscribers; }

    // Message 0x8021 to one subscriber.
    void SendColumns(const CClient& client);
    // An update of kind 0-3 for the rows, addressed to the client, or, without one, a master
    // for SendToSubscribers (address 0, handle 0). Null for any other kind.
    std::unique_ptr<CMessage> MakeUpdateMessage(int kind, const std::vector<CBaseViewRow*>& rows,
                                                const CClient* client) const;
    // The message to every subscriber in subscription order, each with its own handle in front
    // (the rows of a large one shared, not copied). Null is ignored.
    void SendToSubscribers(std::unique_ptr<CMessage> message);

    void WriteTexts(CVxBuffer& buffer) const;
    void WriteRows(CVxBuffer& buffer, const std::vector<CBaseViewRow*>& rows) const;
    void WriteColumns(CVxBuffer& buffer) const;

    const std::string& GetName() const { return m_name; }
    const CParameters& GetParameters() const { return m_parameters; }
    size_t GetColumnCount() const { return m_columns.size(); }
    const Column& GetColumn(size_t index) const { return m_columns[index]; }

protected:
    CBaseModule* GetOwner() const { return m_owner; }
    CBaseDataCommInterface* GetData() const { return m_data; }
    // The order, for views that sort their rows.
    std::vector<std::unique_ptr<CBaseViewRow>>& Rows() { return m_rows; }
    // Orders the rows by position taken as an unsigned 16-bit number, so that rows without one
    // come last, and rows of equal position by row id.
    void SortRowsByPosition();
    void Send(std::unique_ptr<CMessage> message);
    // The whole row set in the view's order as MakeUpdateMessage(kKindAll, GetRowOrder(),
    // nullptr) makes it, with room for `expectedBytes` taken at once (the message grows beyond
    // it as the rows need): a view that knows the size of its last set spares a walk over every
    // row to size the message. 0: the size is counted.
    std::unique_ptr<CMessage> MakeWholeSetMessage(size_t expectedBytes) const;

    // For views that build their rows again and again (CSnapshotResultView): the rows leave the
    // order while the id map still holds them, so that a row added again under the id it had
    // is not entered again.
    std::vector<std::unique_ptr<CBaseViewRow>> TakeRowOrder();
    // Appends the row to the order only: the id map holds it under its id already.
    CBaseViewRow* AppendEnteredRow(std::unique_ptr<CBaseViewRow> row);
    // Enters the row under the id; the row the id held before, or null.
    CBaseViewRow* EnterRowId(uint32_t id, CBaseViewRow* row);
    // Takes the id out of the map when it holds this very row.
    void ForgetRowId(uint32_t id, CBaseViewRow* row);
    // Counts the changes of the rows made through the public functions above: a view that finds
    // it as it left it after a build knows that nothing else changed its rows since.
    uint64_t GetRowEdits() const { return m_rowEdits; }

private:
    // The message addressed to the client with its handle in front.
    void SendTo(const CClient& client, std::unique_ptr<CMessage> message);
    template <typename TRows>
    std::unique_ptr<CMessage> MakeMessage(int kind, const TRows& rows, const CClient* client,
                                          size_t expectedBytes) const;

    CBaseModule* m_owner;
    CBaseDataCommInterface* m_data;
    CParameters m_parameters;
    std::vector<std::unique_ptr<CBaseViewRow>> m_rows;
    CRowIdMap m_rowsById;
    uint64_t m_rowEdits = 0;
    std::map<uint32_t, std::string> m_texts;
    std::string m_name = "Uninitialized";
    std::vector<CClient> m_subscribers;
    std::vector<ColumnGroup> m_groups;
    std::vector<Column> m_columns;
};
