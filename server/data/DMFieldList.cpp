/*
 * Holds the definitions of one record kind in an ordered vector and carries them through two
 * forms, one for messages and one for files. A client's change is read completely, applied, and
 * then sent to the clients under this list's own kind. A definition is known only by its position,
 * so the order here must match the order of the value texts in the records. Content that comes in
 * is read into temporary objects first, and the held definitions change only once all of it was
 * read.
 */
#include "server/data/DMFieldList.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/foundation/VxBuffer.h"
#include "core/kernel/Message.h"
#include "server/data/DataManager.h"

#include <utility>

CDMFieldList::CDMFieldList(uint32_t kind, CDataManager& manager)
    : m_kind(kind), m_manager(manager) {}

CDMFieldList::~CDMFieldList() = default;

CDMField* CDMFieldList::AddField(const std::string& name, const std::string& caption,
                                 int32_t width, uint8_t length, uint8_t inputKind,
                                 int32_t extraValue) {
    m_fields.push_back(
        std::make_unique<CDMField>(name, caption, width, length, inputKind, extraValue));
    // The list stays the owner. The pointer survives later additions, because the vector moves
    // only the owning pointers, and ends when the definition is removed or the list is cleared.
    return m_fields.back().get();
}

void CDMFieldList::Append(std::unique_ptr<CDMField> field) {
    m_fields.push_back(std::move(field));
}

CDMField* CDMFieldList::GetAt(size_t index) {
    return index < m_fields.size() ? m_fields[index].get() : nullptr;
}

// Later definitions move down by one: after removing index 1 of four, the former 2 and 3 are 1 and
// 2. The records' values must be removed at the same index.
void CDMFieldList::RemoveAt(size_t index) {
    if (index < m_fields.size()) {
        m_fields.erase(m_fields.begin() + static_cast<std::ptrdiff_t>(index));
    }
}

void CDMFieldList::Clear() {
    m_fields.clear();
}

void CDMFieldList::SetName(size_t index, const std::string& name) {
    if (CDMField* field = GetAt(index)) {
        field->SetFieldName(name);
    }
}

void CDMFieldList::SetChoiceText(size_t index, size_t choice, const std::string& text) {
    if (CDMField* field = GetAt(index)) {
        field->SetChoice(choice, text);
    }
}

void CDMFieldList::ResizeValues(std::vector<std::string>& values) const {
    values.resize(m_fields.size());
}

void CDMFieldList::Truncate(size_t count) {
    // Only shrinking is allowed here: resizing upwards would append null pointers, which the
    // writing loops dereference without a check.
    if (m_fields.size() > count) {
        m_fields.resize(count);
    }
}

void CDMFieldList::WriteAll(CVxBuffer& buffer) {
    buffer.PutUInt32(static_cast<uint32_t>(m_fields.size()));
    for (auto& field : m_fields) {
        WriteVxObject(buffer, *field);
    }
}

bool CDMFieldList::ReadAll(CVxBuffer& buffer) {
    uint32_t count = 0;
    buffer.GetUInt32(count);
    // Each definition takes at least its skipped word and its texts' and numbers' bytes.
    if (buffer.Failed() || count > (buffer.GetLength() - buffer.GetPosition()) / 4) {
        return false;
    }
    // Collected aside, so that a failure in the third definition, say, also discards the first two
    // and leaves the list as it was.
    std::vector<std::unique_ptr<CDMField>> read;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t skipped = 0;
        buffer.GetUInt32(skipped);
        auto field = std::make_unique<CDMField>();
        ReadVxObject(buffer, *field);
        if (buffer.Failed()) {
            return false;
        }
        read.push_back(std::move(field));
    }
    m_fields = std::move(read);
    return true;
}

CDMField* CDMFieldList::AddFromMessage(CMessage& message) {
    DMFieldPosition position;
    position.ReadFrom(message, false);
    auto field = std::make_unique<CDMField>();
    ReadVxObject(message, *field);
    // One check covers both the position and the definition, since nothing of either has been used
    // yet.
    if (message.Failed()) {
        m_manager.RefuseMessage(message, "field");
        return nullptr;
    }
    m_fields.push_back(std::move(field));
    CMessage added(DM_AddField, message);
    // The kind sent is this list's, not the one read from the message, and the index stays 0
    // because an added definition goes to the end.
    DMFieldPosition{m_kind, 0}.WriteTo(added, false);
    WriteVxObject(added, *m_fields.back());
    m_manager.SendToClients(added);
    return m_fields.back().get();
}

// Gives -1 in two cases: a message that ends early is reported and sets refused, while an index
// past the end, such as 4 with four definitions, is neither reported nor flagged.
int CDMFieldList::ReadIndex(CMessage& message, bool& refused) {
    DMFieldPosition position;
    refused = !position.ReadFrom(message, true);
    if (refused) {
        m_manager.RefuseMessage(message, "field");
        return -1;
    }
    return position.index < m_fields.size() ? static_cast<int>(position.index) : -1;
}

bool CDMFieldList::ModifyFromMessage(CMessage& message) {
    bool refused = false;
    const int index = ReadIndex(message, refused);
    if (index < 0) {
        return false;
    }
    // Read aside first: a definition cut short leaves the one held as it was.
    CDMField read = *m_fields[static_cast<size_t>(index)];
    ReadVxObject(message, read);
    if (message.Failed()) {
        m_manager.RefuseMessage(message, "field");
        return false;
    }
    CDMField& field = *m_fields[static_cast<size_t>(index)];
    // Assigned into the existing object instead of replacing it, so pointers handed out by GetAt
    // stay valid.
    field = read;
    CMessage modified(DM_ModifyField, message);
    DMFieldPosition{m_kind, static_cast<uint32_t>(index)}.WriteTo(modified, true);
    WriteVxObject(modified, field);
    m_manager.SendToClients(modified);
    return true;
}

int CDMFieldList::RemoveFromMessage(CMessage& message) {
    bool refused = false;
    const int index = ReadIndex(message, refused);
    if (index < 0) {
        return -1;
    }
    // The index was checked by ReadIndex. It is returned after the removal so that ApplyToRecords
    // can drop the same value from every record.
    RemoveAt(static_cast<size_t>(index));
    CMessage removed(DM_DeleteField, message);
    DMFieldPosition{m_kind, static_cast<uint32_t>(index)}.WriteTo(removed, true);
    m_manager.SendToClients(removed);
    return index;
}

bool CDMFieldList::Load(CVxBuffer& block, uint32_t version, unsigned codePage,
                        std::string& reason) {
    uint32_t count = 0;
    block.GetUInt32(count);
    // Bounds the loop before the count is used, at one byte or more per definition: with 20 bytes
    // left, a count of 21 is refused.
    if (block.Failed() || count > block.GetLength() - block.GetPosition()) {
        reason = "File is damaged";
        return false;
    }
    std::vector<std::unique_ptr<CDMField>> read;
    for (uint32_t i = 0; i < count; ++i) {
        auto field = std::make_unique<CDMField>();
        if (!field->ReadFromFile(block, version, codePage)) {
            reason = "File is damaged";
            return false;
        }
        read.push_back(std::move(field));
    }
    // Reached only when every definition was read, so damaged content adds nothing.
    for (auto& field : read) {
        m_fields.push_back(std::move(field));
    }
    // This is the count in the file. A caller that truncates afterwards may keep fewer, for
    // example 10 of 12.
    m_manager.WriteLog("datamanager", std::to_string(count) + " fields loaded",
                       CDataManager::kLevelInfo, 0);
    return true;
}

// Writes what Load reads, without a version word, which belongs to the frame of the file.
void CDMFieldList::Save(CVxBuffer& block) {
    block.PutUInt32(static_cast<uint32_t>(m_fields.size()));
    for (auto& field : m_fields) {
        field->WriteToFile(block);
    }
    m_manager.WriteLog("datamanager", std::to_string(m_fields.size()) + " fields saved",
                       CDataManager::kLevelInfo, 0);
}
