/*
 * Holds a view's columns, rows and subscribers and turns them into messages that leave through the
 * owner module. The rows are owned by m_rows, whose order is the order they are sent in, while
 * m_rowsById finds them by id without owning them; changes to one usually need the matching change
 * to the other. A message for a client begins with that client's 4-byte handle. Row messages can
 * therefore be built once with handle 0, and SendToSubscribers then gives each subscriber its own
 * handle in front of the same rows.
 */
#include "server/views/BaseView.h"

#include "core/comm/ResultManagerMessageIds.h"
#include "core/foundation/BlockPool.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/Message.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseField.h"
#include "server/views/BaseViewRow.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr uint8_t kShownFlag = 0x01;
constexpr uint8_t kSecondFlag = 0x02;
constexpr uint32_t kCompetitorFields = 3;
// The largest body copied to each subscriber rather than shared: one small block.
constexpr uint32_t kCopiedBody = CBlockPool::kBlockSize;
constexpr uint8_t kLeft = 0;
constexpr uint8_t kRight = 1;

// An entry of the constant tables below, with its fields in the order of AddColumn's first
// arguments. Column ids are given in the order of adding, so moving an entry changes the ids of
// the columns after it.
struct CompetitorColumn {
    uint8_t type;
    const char* key;
    int32_t width;
    uint8_t alignment;
    bool shown;
};

constexpr CompetitorColumn kCompetitorLeading[] = {
    {CBaseViewRow::kTypeString, "lgHeader_No", 40, kRight, true},
    {CBaseViewRow::kTypeString, "lgHeader_First_Name", 60, kLeft, false},
    {CBaseViewRow::kTypeString, "lgHeader_Last_Name", 100, kLeft, false},
    {CBaseViewRow::kTypeString, "lgHeader_Name", 130, kLeft, true},
    {CBaseViewRow::kTypeString, "lgHeader_Class", 80, kLeft, true},
};

// Added only for an extended group, between the name columns and the competitor fields, so the ids
// of the later columns depend on that choice.
constexpr CompetitorColumn kCompetitorExtended[] = {
    {CBaseViewRow::kTypeDouble, "lgHeader_Points", 50, kRight, false},
    {CBaseViewRow::kTypeString, "lgHeader_Comment", 100, kLeft, false},
    {CBaseViewRow::kTypeDWord, "lgHeader_Start_Pos", 60, kRight, false},
    {CBaseViewRow::kTypeString, "lgHeader_Starting_Grid_Comment", 60, kLeft, false},
    {CBaseViewRow::kTypeDWord, "lgHeader_IsHidden", 40, kLeft, false},
    {CBaseViewRow::kTypeString, "lgHeader_Status", 60, kLeft, false},
    {CBaseViewRow::kTypeTime, "lgHeader_MinimumLaptime", 30, kLeft, false},
};

constexpr CompetitorColumn kCompetitorTrailing[] = {
    {CBaseViewRow::kTypeString, "lgHeader_Car_RegNumber", 60, kLeft, false},
    {CBaseViewRow::kTypeString, "lgHeader_Driver_RegNumber", 60, kLeft, false},
    {CBaseViewRow::kTypeTransponders, "lgHeader_Car_Transponders", 60, kRight, false},
    {CBaseViewRow::kTypeString, "lgHeader_Label", 60, kRight, false},
    {CBaseViewRow::kTypeDWord, "lgHeader_Main_Transponder", 60, kRight, false},
};

}  // namespace

CBaseView::CBaseView(CBaseModule* owner, CBaseDataCommInterface* data)
    : m_owner(owner), m_data(data) {}

CBaseView::~CBaseView() = default;

void CBaseView::Initialize(const CParameters& parameters, const std::string& name) {
    m_name = name;
    // Has to be stored before DefineColumns, because overrides read their settings from the
    // parameters. DefineColumns is virtual and would not reach a derived class from this class's
    // constructor.
    m_parameters = parameters;
    DefineColumns();
}

// ---------------------------------------------------------------------------------------------
// Columns

void CBaseView::AddColumnGroup(const std::string& key) {
    // The id is the number of groups before this one, so ids run 0, 1, 2. Columns added from now
    // on belong to this group until another is opened.
    m_groups.push_back({static_cast<uint32_t>(m_groups.size()), key});
}

// Ids of groups and columns start at 0 again after this; the rows are not touched.
void CBaseView::ClearColumns() {
    m_groups.clear();
    m_columns.clear();
}

CBaseView::Column& CBaseView::AddColumn(uint8_t type, const std::string& key, int32_t width,
                                        uint8_t alignment, bool shown, bool secondFlag,
                                        const std::string& title) {
    Column& column = m_columns.emplace_back();
    // The id is the column's place in the list: the first column makes the size 1 and gets id 0.
    column.id = static_cast<uint32_t>(m_columns.size() - 1);
    column.group = m_groups.empty() ? kNoGroup : m_groups.back().id;
    column.type = type;
    column.title = title;
    column.key = key;
    column.width = width;
    column.alignment = alignment;
    // A column with both flags set carries 0x03, one with neither carries 0.
    column.flags = static_cast<uint8_t>((shown ? kShownFlag : 0) | (secondFlag ? kSecondFlag : 0));
    return column;
}

CBaseView::Column& CBaseView::AddFieldColumn(uint8_t type, const CBaseField& field) {
    // A field has no alignment of its own; its first size is its width.
    const std::string& name = field.GetFieldName();
    // The caption is passed as the key and the field name as the title. An empty name becomes a
    // single space, so the title is never empty. Both flags are off, so these columns do not start
    // out shown.
    return AddColumn(type, field.GetCaption(), field.GetSize1(), kLeft, false, false,
                     name.empty() ? std::string(" ") : name);
}

void CBaseView::AddFieldColumns(uint32_t kind) {
    if (m_data == nullptr) {
        return;
    }
    const size_t count = m_data->GetFieldCount(kind);
    for (size_t index = 0; index < count; ++index) {
        // A null field is skipped without using up a column id.
        if (const CBaseField* field = m_data->GetField(kind, index)) {
            AddFieldColumn(CBaseViewRow::kTypeString, *field);
        }
    }
}

// With showable false none of these columns is flagged as shown; with true the table decides,
// which shows number, name and class but not the separate first and last names.
void CBaseView::AddCompetitorNameColumns(bool showable) {
    for (const CompetitorColumn& column : kCompetitorLeading) {
        AddColumn(column.type, column.key, column.width, column.alignment,
                  showable && column.shown);
    }
}

void CBaseView::AddCompetitorColumnGroup(bool extended) {
    AddColumnGroup("lgLabel_Competitor_Columns");
    const auto add = [this](const CompetitorColumn& column) {
        AddColumn(column.type, column.key, column.width, column.alignment, column.shown);
    };
    // The order is names, extended columns, competitor fields, trailing columns. An extended group
    // with two fields has 5 + 7 + 2 + 5 = 19 columns, and its trailing ones start 14 places after
    // the first.
    AddCompetitorNameColumns(true);
    if (extended) {
        std::for_each(std::begin(kCompetitorExtended), std::end(kCompetitorExtended), add);
    }
    AddFieldColumns(kCompetitorFields);
    std::for_each(std::begin(kCompetitorTrailing), std::end(kCompetitorTrailing), add);
}

// ---------------------------------------------------------------------------------------------
// Rows

CBaseViewRow* CBaseView::AddRow(std::unique_ptr<CBaseViewRow> row) {
    // Taken before the move below empties the pointer. The row must not be null, as its id is read
    // at once.
    CBaseViewRow* added = row.get();
    ++m_rowEdits;
    // A second row with the same id takes over the map entry, while the earlier one stays in
    // m_rows and is still sent.
    m_rowsById.Set(added->GetRowId(), added);
    m_rows.push_back(std::move(row));
    return added;
}

CBaseViewRow* CBaseView::FindRow(uint32_t rowId) const {
    return m_rowsById.Find(rowId);
}

// Positions are compared as unsigned 16-bit numbers, so a position of -1 would count as 65535 and
// come last. Equal positions are ordered by row id. The id map needs no change, since the row
// objects themselves do not move.
void CBaseView::SortRowsByPosition() {
    std::stable_sort(m_rows.begin(), m_rows.end(), [](const auto& a, const auto& b) {
        const auto positionA = static_cast<uint16_t>(a->GetPosition());
        const auto positionB = static_cast<uint16_t>(b->GetPosition());
        return positionA != positionB ? positionA < positionB : a->GetRowId() < b->GetRowId();
    });
}

// Keeps the natural id when it is set and free, and otherwise counts down from 0xFFFFFFFE. If 7 is
// wanted but taken, and 0xFFFFFFFE is taken too, the result is 0xFFFFFFFD. Nothing is reserved:
// until a row is entered under the id, the next call can return it again.
uint32_t CBaseView::GetFreeRowId(uint32_t naturalId) const {
    constexpr uint32_t kUnset = 0xFFFFFFFF;
    if (naturalId != kUnset && FindRow(naturalId) == nullptr) {
        return naturalId;
    }
    uint32_t id = kUnset - 1;
    while (FindRow(id) != nullptr) {
        --id;
    }
    return id;
}

void CBaseView::RemoveRow(CBaseViewRow* row) {
    // The returned owner is dropped at once, which destroys the row; the caller's pointer must not
    // be used afterwards.
    DetachRow(row);
}

// Takes the row out of the view and hands its ownership to the caller. The pointer must refer to a
// live row, because its id is read before the list is searched.
std::unique_ptr<CBaseViewRow> CBaseView::DetachRow(CBaseViewRow* row) {
    if (row == nullptr) {
        return nullptr;
    }
    ++m_rowEdits;
    // A row replaced in the id map by a newer one of its id leaves the newer entry alone.
    m_rowsById.Erase(row->GetRowId(), row);
    const auto held = std::find_if(m_rows.begin(), m_rows.end(),
                                   [row](const auto& candidate) { return candidate.get() == row; });
    // A row that is not in m_rows yields null, though its map entry has already been erased by
    // then.
    if (held == m_rows.end()) {
        return nullptr;
    }
    // Moved out before the erase, which would otherwise destroy the row with its list entry.
    std::unique_ptr<CBaseViewRow> detached = std::move(*held);
    m_rows.erase(held);
    return detached;
}

void CBaseView::DeleteAllRows() {
    ++m_rowEdits;
    m_rowsById.Clear();
    m_rows.clear();
}

// Empties both the list and the id map, and the caller becomes the owner of the rows in their old
// order.
std::vector<std::unique_ptr<CBaseViewRow>> CBaseView::ForgetAllRows() {
    ++m_rowEdits;
    m_rowsById.Clear();
    std::vector<std::unique_ptr<CBaseViewRow>> rows;
    rows.swap(m_rows);
    return rows;
}

// Takes only the list: the id map keeps its entries and m_rowEdits does not change. FindRow still
// returns these rows, so the caller must keep them alive or remove their ids with ForgetRowId.
// They go back into the list through AppendEnteredRow.
std::vector<std::unique_ptr<CBaseViewRow>> CBaseView::TakeRowOrder() {
    std::vector<std::unique_ptr<CBaseViewRow>> rows;
    rows.swap(m_rows);
    return rows;
}

CBaseViewRow* CBaseView::AppendEnteredRow(std::unique_ptr<CBaseViewRow> row) {
    // Does not touch the id map, so the row's id has to be entered separately, through EnterRowId,
    // unless it is still there from before.
    m_rows.push_back(std::move(row));
    return m_rows.back().get();
}

CBaseViewRow* CBaseView::EnterRowId(uint32_t id, CBaseViewRow* row) {
    return m_rowsById.Exchange(id, row);
}

void CBaseView::ForgetRowId(uint32_t id, CBaseViewRow* row) {
    m_rowsById.Erase(id, row);
}

// The pointers do not own the rows and hold only until a row is removed from the view.
std::vector<CBaseViewRow*> CBaseView::GetRowOrder() const {
    std::vector<CBaseViewRow*> order;
    order.reserve(m_rows.size());
    for (const auto& row : m_rows) {
        order.push_back(row.get());
    }
    return order;
}

// ---------------------------------------------------------------------------------------------
// Subscribers

const CClient& CBaseView::AddSubscriber(const CMessage& request, uint32_t handle) {
    // The address is the sender's, so what the view sends goes back to whoever asked.
    const uint16_t module = request.GetSourceModule();
    const uint32_t process = request.GetSourceProcess();
    const ComputerId computer = request.GetSourceComputer();
    // Subscribing again with the same address and handle returns the existing entry, so that
    // client does not get each update twice.
    if (const CClient* held = FindSubscriber(module, process, computer, handle)) {
        return *held;
    }
    CClient& client = m_subscribers.emplace_back();
    client.Init(module, process, computer, static_cast<int32_t>(handle), -1, -1);
    return client;
}

// A negative handle removes every subscription of the address; another value removes just the one
// with that handle. The parameter is 64 bits wide so that the full unsigned 32-bit range fits
// beside the negative case: a stored key of -1 matches handle 4294967295. Returns whether no
// subscriber is left, also when nothing was removed.
bool CBaseView::RemoveSubscriber(uint16_t module, uint32_t process, ComputerId computer,
                                 int64_t handle) {
    std::erase_if(m_subscribers, [&](const CClient& client) {
        return client.HasAddress(module, process, computer) &&
               (handle < 0 || static_cast<uint32_t>(client.m_key1) == handle);
    });
    return m_subscribers.empty();
}

const CClient* CBaseView::FindSubscriber(uint16_t module, uint32_t process, ComputerId computer,
                                         uint32_t handle) const {
    for (const CClient& client : m_subscribers) {
        if (client.HasAddress(module, process, computer) &&
            static_cast<uint32_t>(client.m_key1) == handle) {
            return &client;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Messages

void CBaseView::SendColumns(const CClient& client) {
    auto message = std::make_unique<CMessage>(RM_ViewSubscribe, client.m_module, client.m_process,
                                              client.m_computer);
    // The handle comes first, as in the row messages, and tells the client which of its
    // subscriptions the columns belong to.
    message->PutUInt32(static_cast<uint32_t>(client.m_key1));
    WriteColumns(*message);
    Send(std::move(message));
}

void CBaseView::SendAllRows(const CClient& client) {
    // Built with the client's address and handle already in it, so it can go straight to Send.
    Send(MakeUpdateMessage(kKindAll, GetRowOrder(), &client));
}

// Without a client the message has address 0 and handle 0 and is meant for SendToSubscribers,
// which fills in both.
std::unique_ptr<CMessage> CBaseView::MakeUpdateMessage(int kind,
                                                       const std::vector<CBaseViewRow*>& rows,
                                                       const CClient* client) const {
    return MakeMessage(kind, rows, client, 0);
}

std::unique_ptr<CMessage> CBaseView::MakeWholeSetMessage(size_t expectedBytes) const {
    // Passes m_rows itself, which avoids building a list of pointers. A usable expectedBytes also
    // saves the pass over the rows that measures them.
    return MakeMessage(kKindAll, m_rows, nullptr, expectedBytes);
}

// Works for a list of owning pointers as well as one of plain pointers, since a row is reached
// only through ->.
template <typename TRows>
std::unique_ptr<CMessage> CBaseView::MakeMessage(int kind, const TRows& rows, const CClient* client,
                                                 size_t expectedBytes) const {
    // An unknown kind gives null, which Send and SendToSubscribers both ignore.
    if (kind < kKindAll || kind > kKindRemoved) {
        return nullptr;
    }
    // Relies on the message ids of the kinds following RM_ViewAllRows in the order of the kind
    // numbers.
    const uint16_t id = static_cast<uint16_t>(RM_ViewAllRows + kind);
    std::unique_ptr<CMessage> message =
        client != nullptr ? std::make_unique<CMessage>(id, client->m_module, client->m_process,
                                                       client->m_computer)
                          : std::make_unique<CMessage>(id, 0, 0, 0);
    if (expectedBytes != 0 && expectedBytes <= std::numeric_limits<uint32_t>::max()) {
        message->EnsureCapacity(static_cast<uint32_t>(expectedBytes));
    } else {
        // Three numbers are always written: the handle, the count of texts and the count of rows.
        // A text adds 12 bytes plus its length twice, because WriteTexts puts it twice; a row adds
        // 14 bytes plus its own length. Two rows of length 100 and no texts make 12 + 2 * 114 =
        // 240 bytes.
        size_t size = sizeof(uint32_t) * 3;
        for (const auto& [key, text] : m_texts) {
            size += sizeof(uint32_t) * 3 + text.size() * 2;
        }
        for (const auto& row : rows) {
            size += sizeof(uint32_t) * 3 + sizeof(uint16_t) + row->GetLength();
        }
        // One allocation for the whole message: the size is known from the rows.
        message->EnsureSpace(static_cast<uint32_t>(size));
    }
    message->PutUInt32(client != nullptr ? static_cast<uint32_t>(client->m_key1) : 0);
    WriteTexts(*message);
    message->PutUInt32(static_cast<uint32_t>(rows.size()));
    for (const auto& row : rows) {
        row->WriteTo(*message);
    }
    // The size asked for beforehand can differ from what was written; cutting the message at the
    // write position keeps unwritten bytes from being sent.
    if (message->GetPosition() != message->GetLength()) {
        message->SetSize(message->GetPosition());
    }
    return message;
}

void CBaseView::SendToSubscribers(std::unique_ptr<CMessage> message) {
    // A body shorter than 4 bytes has no room for the handle that SendTo writes over its start.
    if (message == nullptr || m_subscribers.empty() || message->GetLength() < sizeof(uint32_t)) {
        return;
    }
    // A large body is written once and shared: each subscriber's message holds its handle and a
    // reference to the master's rows, and the master goes when the last of them has been sent. A
    // small body is copied, a reference would cost more, and the last subscriber gets the master
    // itself, so a view with one subscriber copies nothing.
    const bool shared = m_subscribers.size() > 1 && message->GetLength() > kCopiedBody;
    std::shared_ptr<const CMessage> body;
    if (shared) {
        body = std::move(message);
    }
    for (size_t index = 0; index < m_subscribers.size(); ++index) {
        const CClient& client = m_subscribers[index];
        if (shared) {
            auto own = std::make_unique<CMessage>(body->GetId(), client.m_module,
                                                  client.m_process, client.m_computer);
            own->PutUInt32(static_cast<uint32_t>(client.m_key1));
            // Starts behind the master's own handle, so the subscriber's message is its handle
            // followed by the shared texts and rows.
            own->ShareTail(body, sizeof(uint32_t));
            Send(std::move(own));
        } else if (index + 1 < m_subscribers.size()) {
            SendTo(client, client.CreateMessage(*message));
        } else {
            // Only possible for the last subscriber, as the message is gone after the move. With
            // three subscribers the first two get copies and the third gets this one.
            SendTo(client, std::move(message));
        }
    }
}

void CBaseView::SendTo(const CClient& client, std::unique_ptr<CMessage> message) {
    message->SetDestination(client.m_module, client.m_process, client.m_computer);
    const uint32_t handle = static_cast<uint32_t>(client.m_key1);
    // Overwrites the handle at the start of the body, so the message must already hold at least 4
    // bytes; SendToSubscribers checks this before it calls.
    std::memcpy(message->GetData(), &handle, sizeof handle);
    Send(std::move(message));
}

void CBaseView::WriteTexts(CVxBuffer& buffer) const {
    buffer.PutUInt32(static_cast<uint32_t>(m_texts.size()));
    for (const auto& [key, text] : m_texts) {
        // The same text goes out twice in a row after its key; the size computed in MakeMessage
        // counts on this.
        buffer.PutUInt32(key).PutString(text).PutString(text);
    }
}

// Writes the same layout as the end of a row message, a count and then the rows, into whatever
// buffer the caller has.
void CBaseView::WriteRows(CVxBuffer& buffer, const std::vector<CBaseViewRow*>& rows) const {
    buffer.PutUInt32(static_cast<uint32_t>(rows.size()));
    for (const CBaseViewRow* row : rows) {
        row->WriteTo(buffer);
    }
}

void CBaseView::WriteColumns(CVxBuffer& buffer) const {
    buffer.PutInt32(static_cast<int32_t>(m_groups.size()));
    for (const ColumnGroup& group : m_groups) {
        // The id is sent as one byte, so group ids are told apart only up to 255.
        buffer.PutUInt8(static_cast<uint8_t>(group.id)).PutString(group.key);
    }
    buffer.PutInt32(static_cast<int32_t>(m_columns.size()));
    for (const Column& column : m_columns) {
        // The column id takes four bytes, but its group is cut to one, and so is kNoGroup for a
        // column added before any group was opened.
        buffer.PutUInt32(column.id)
            .PutUInt8(static_cast<uint8_t>(column.group))
            .PutUInt8(column.type);
        buffer.PutString(column.title).PutString(column.key).PutInt32(column.width);
        buffer.PutUInt8(column.alignment).PutUInt8(column.flags);
    }
}

void CBaseView::Send(std::unique_ptr<CMessage> message) {
    // Without an owner the message is dropped and freed here. Accepting null lets callers pass on
    // the result of MakeUpdateMessage unchecked.
    if (message != nullptr && m_owner != nullptr) {
        m_owner->KernelSendMessage(std::move(message));
    }
}
