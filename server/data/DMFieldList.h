#pragma once

#include "core/comm/DataManagerMessageIds.h"
#include "core/kernel/Message.h"
#include "server/data/DMField.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CDataManager;
class CMessage;
class CVxBuffer;

// The definitions of the user-defined fields of one record kind (tracks, events, runs or
// competitors). Every record of the kind holds one value text per definition, in the same
// order; the records' owners keep their values in step when a definition comes or goes. The
// field messages of the clients change the definitions, and every change is sent to every
// client with the kind it concerns.
//
// Used only on the data manager's thread.
class CDMFieldList {
public:
    enum Kind : uint32_t {
        kTracks = 0,
        kEvents = 1,
        kRuns = 2,
        kCompetitors = 3,
    };

    CDMFieldList(uint32_t kind, CDataManager& manager);
    ~CDMFieldList();
    CDMFieldList(const CDMFieldList&) = delete;
    CDMFieldList& operator=(const CDMFieldList&) = delete;

    uint32_t GetKind() const { return m_kind; }

    // Creates and appends a definition without choices; nothing is sent.
    CDMField* AddField(const std::string& name, const std::string& caption, int32_t width,
                       uint8_t length, uint8_t inputKind, int32_t extraValue);
    void Append(std::unique_ptr<CDMField> field);
    size_t GetCount() const { return m_fields.size(); }
    // Null when out of range.
    CDMField* GetAt(size_t index);
    // Out of range: nothing.
    void RemoveAt(size_t index);
    void Clear();
    void SetName(size_t index, const std::string& name);
    void SetChoiceText(size_t index, size_t choice, const std::string& text);
    // Removes texts from the end or appends empty ones until there is one per definition.
    void ResizeValues(std::vector<std::string>& values) const;
    // Keeps only the first count definitions.
    void Truncate(size_t count);

    // The message form: a 32-bit count and each definition.
    void WriteAll(CVxBuffer& buffer);
    // Replaces the definitions by those of the message form, each after a 32-bit word of no
    // meaning; false, with the definitions unchanged, when the buffer ends early.
    bool ReadAll(CVxBuffer& buffer);

    // The three field messages, positioned at their start (the kind not read yet). Each
    // applies the change and sends it to every client with the kind; a message that ends
    // early is logged and changes nothing.
    // Returns the added definition, or null.
    CDMField* AddFromMessage(CMessage& message);
    // False when the index is out of range (nothing sent) or the message was refused.
    bool ModifyFromMessage(CMessage& message);
    // The index removed, or -1.
    int RemoveFromMessage(CMessage& message);
    // Applies one of the three field messages and keeps the values of every record in step
    // (records: ids to owners with AddFieldValue/RemoveFieldValue). True when a definition
    // came or went, so the records' file must be written; a modified definition changes none.
    template <class RecordMap>
    bool ApplyToRecords(CMessage& message, RecordMap& records);

    // The file form: a 32-bit count and each definition in its stored form of that version.
    // The definitions are appended; false, with the reason, when the content is damaged
    // (nothing of it is kept then).
    bool Load(CVxBuffer& block, uint32_t version, unsigned codePage, std::string& reason);
    void Save(CVxBuffer& block);

private:
    // The index of the message's position head; -1 when it ends early or is out of range.
    int ReadIndex(CMessage& message, bool& refused);

    uint32_t m_kind;
    CDataManager& m_manager;
    std::vector<std::unique_ptr<CDMField>> m_fields;
};

template <class RecordMap>
bool CDMFieldList::ApplyToRecords(CMessage& message, RecordMap& records) {
    switch (message.GetId()) {
        case DM_AddField:
            if (AddFromMessage(message) == nullptr) {
                return false;
            }
            for (auto& [id, record] : records) {
                record->AddFieldValue(std::string());
            }
            return true;
        case DM_DeleteField: {
            const int index = RemoveFromMessage(message);
            if (index < 0) {
                return false;
            }
            for (auto& [id, record] : records) {
                record->RemoveFieldValue(static_cast<size_t>(index));
            }
            return true;
        }
        case DM_ModifyField:
            ModifyFromMessage(message);
            return false;
        default:
            return false;
    }
}
