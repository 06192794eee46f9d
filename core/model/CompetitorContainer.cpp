/*
 * Keeps a competitor list in step with the data manager's messages and sends the operator's
 * pending changes out. An incoming message is read whole into temporary objects or ids, and only
 * then applied to the held competitors. The owner is called while the changed or removed list is
 * filled, and that list is emptied afterwards because the next message uses it again. Edits wait
 * in m_modifications until CommitChanges sends them; they do not touch the held competitors. Short
 * names are given as competitors come in, checked against one set of names already used.
 */
#include "core/model/CompetitorContainer.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/foundation/TextEncoding.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/Message.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/CompetitorContainerCallback.h"
#include "core/model/RecordLists.h"
#include "core/model/RecordMessages.h"

#include <locale.h>
#include <algorithm>
#include <cassert>
#include <cwctype>
#include <string_view>
#include <utility>

namespace {

// The C library's case mapping of the C.UTF-8 locale, whatever locale the process selected, so
// that names map the same on every machine.
class UpperCaseMapping {
public:
    UpperCaseMapping() : m_locale(newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr)) {}
    ~UpperCaseMapping() {
        if (m_locale != nullptr) {
            freelocale(m_locale);
        }
    }
    UpperCaseMapping(const UpperCaseMapping&) = delete;
    UpperCaseMapping& operator=(const UpperCaseMapping&) = delete;

    // Maps one UTF-16 unit to one unit, so the text keeps its length. A capital beyond 0xFFFF
    // would need two units, so such a letter stays as it is. Without the locale only a to z are
    // mapped.
    char16_t ToUpper(char16_t c) const {
        if (c >= 0xD800 && c < 0xE000) {
            return c;  // half of a pair: the pair stays as it is
        }
        if (m_locale == nullptr) {
            return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
        }
        const wint_t upper = towupper_l(static_cast<wint_t>(c), m_locale);
        return upper <= 0xFFFF ? static_cast<char16_t>(upper) : c;
    }

private:
    locale_t m_locale;
};

// Counts UTF-16 units, not characters: with a count of 3, two letters followed by a surrogate pair
// give just the two letters. A text shorter than the count is taken whole.
std::u16string UpperPrefix(const std::u16string& text, size_t count) {
    static const UpperCaseMapping mapping;
    if (count < text.size() && count > 0 && text[count - 1] >= 0xD800 && text[count - 1] < 0xDC00) {
        --count;  // never cut a pair in two
    }
    std::u16string result = text.substr(0, count);
    for (char16_t& c : result) {
        c = mapping.ToUpper(c);
    }
    return result;
}

// The cast matters where char is signed: a byte such as 0xC3 would be negative there and pass as
// less than 0x80. An empty text counts as ASCII.
bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// UpperPrefix for ASCII text: the C.UTF-8 mapping of an ASCII letter is its ASCII capital.
std::string AsciiUpperPrefix(std::string_view text, size_t count) {
    std::string result(text.substr(0, count));
    for (char& c : result) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return result;
}

// Right for ASCII only, since it widens byte by byte and does not decode UTF-8.
std::u16string AsciiToWide(std::string_view text) {
    return std::u16string(text.begin(), text.end());
}

}  // namespace

// The owner is called without a null check, so it must be given. With no module or no data store,
// a commit sends nothing.
CCompetitorContainer::CCompetitorContainer(CBaseModule* module, CBaseDataCommInterface* dataStore,
                                           CCompetitorContainerCallback* owner)
    : m_module(module), m_dataStore(dataStore), m_owner(owner) {
    assert(owner != nullptr);
}

CCompetitorContainer::~CCompetitorContainer() {
    m_modifications.ClearAll();
}

// The two open replies carry a competitor list and take the same path as additions. False means
// that a message could not be read, not that its id was unknown.
bool CCompetitorContainer::HandleMessage(CMessage& message) {
    switch (message.GetId()) {
        case DM_OpenEvent:
        case DM_OpenRun:
        case DM_AddCompetitor:
            return ReadAdditions(message);
        case DM_ModifyCompetitor:
            return ReadModifications(message);
        case DM_DeleteCompetitor:
            return ReadRemovals(message);
        default:
            return true;
    }
}

bool CCompetitorContainer::ReadEntries(CMessage& message, Incoming& entries) {
    int32_t count = 0;
    if (!GetListCount(message, count)) {
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        message.GetUInt32(id);
        if (message.Failed()) {
            return false;
        }
        // Starting from a copy of the held competitor keeps its values in any field that Serialize
        // does not set.
        const CBaseCompetitor* held = Lookup(id);
        auto entry = held != nullptr ? std::make_unique<CBaseCompetitor>(*held)
                                     : std::make_unique<CBaseCompetitor>();
        // The id is read apart from the record, so a new competitor gets it here; a copy has it
        // already.
        entry->SetId(id);
        entry->Serialize(message, true);
        if (message.Failed()) {
            return false;
        }
        entries.push_back(std::move(entry));
    }
    return true;
}

bool CCompetitorContainer::ReadAdditions(CMessage& message) {
    Incoming entries;
    if (!ReadEntries(message, entries)) {
        LogRefusedMessage(m_module, message, "competitor");
        return false;
    }
    // A competitor the container holds already is changed in place, so that whoever points
    // at it sees the new fields, and is reported as modified.
    CObjectVector<CBaseCompetitor> modified;
    for (auto& entry : entries) {
        // Looked up again here, so that an id added earlier in this loop is found and updated
        // instead of being added twice.
        CBaseCompetitor* held = Lookup(entry->GetId());
        if (held != nullptr) {
            Update(*held, std::move(*entry));
            modified.Add(held);
            continue;
        }
        AssignShortName(*entry);
        AddCompetitor(entry.get());
        // The container owns the competitor from here on; m_changed merely lists it for the owner.
        m_changed.Add(entry.release());
    }
    // Two new competitors and one held one give both calls, additions first. Held ones alone give
    // only the modified call.
    const int64_t requestNumber = message.GetRequestTag();
    // A list reply is reported even when it is empty: it tells the observers that the list is
    // there.
    if (m_changed.GetCount() > 0 || modified.GetCount() == 0) {
        m_owner->CompetitorsAdded(requestNumber);
        m_changed.RemoveAll();
    }
    if (modified.GetCount() > 0) {
        m_changed = modified;
        m_owner->CompetitorsModified(requestNumber);
        m_changed.RemoveAll();
    }
    return true;
}

bool CCompetitorContainer::ReadModifications(CMessage& message) {
    Incoming entries;
    if (!ReadEntries(message, entries)) {
        LogRefusedMessage(m_module, message, "competitor");
        return false;
    }
    // Entries for competitors the container does not hold are skipped; the others apply.
    for (auto& entry : entries) {
        CBaseCompetitor* held = Lookup(entry->GetId());
        if (held == nullptr) {
            continue;
        }
        Update(*held, std::move(*entry));
        m_changed.Add(held);
    }
    // Unlike an empty list reply, a modification that touches no held competitor is not reported.
    if (m_changed.GetCount() == 0) {
        return true;
    }
    m_owner->CompetitorsModified(message.GetRequestTag());
    m_changed.RemoveAll();
    return true;
}

bool CCompetitorContainer::ReadRemovals(CMessage& message) {
    std::vector<uint32_t> ids;
    GetUInt32List(message, ids);
    if (message.Failed()) {
        LogRefusedMessage(m_module, message, "competitor");
        return false;
    }
    for (const uint32_t id : ids) {
        CBaseCompetitor* held = Lookup(id);
        if (held != nullptr) {
            // Once the key is gone, an id repeated in the message finds nothing, so no competitor
            // is listed and deleted twice.
            m_competitors.RemoveKey(id);
            UnindexRegistration(held);
            m_removed.Add(held);
        }
    }
    if (m_removed.GetCount() == 0) {
        return true;
    }
    // The removed competitors stay alive, and found by their transponders, while the owner is
    // told of them.
    m_owner->CompetitorsRemoved(message.GetRequestTag());
    // The transponder entries must go before the deletion, or the index would point at freed
    // competitors.
    for (size_t i = 0; i < m_removed.GetCount(); ++i) {
        UnindexTransponders(m_removed.GetAt(i));
    }
    m_removed.DeleteAll();
    return true;
}

// The competitor leaves the indexes under its old fields and returns under the new ones, so the
// assignment must stay between the two calls.
void CCompetitorContainer::Update(CBaseCompetitor& held, CBaseCompetitor&& entry) {
    Unindex(&held);
    held = std::move(entry);
    // The entry began as a copy of the held competitor, so a short name survives unless the
    // message replaced it. A changed last name alone does not bring a new one.
    if (held.GetShortName().empty()) {
        AssignShortName(held);
    }
    Index(&held);
}

// Last name "van Berg" gives BER, from the part after the last blank. If BER is taken, Tom Bergman
// gets TBE, and that second choice is used even when it is taken too. Used names are not given
// back when a competitor is removed or renamed.
void CCompetitorContainer::AssignShortName(CBaseCompetitor& competitor) {
    const std::string firstUtf8 = competitor.GetFirstName();
    const std::string lastUtf8 = competitor.GetLastName();
    if (IsAscii(firstUtf8) && IsAscii(lastUtf8)) {
        // Most names are plain ASCII: one byte per UTF-16 unit, so the same rule applies to the
        // bytes without converting either name.
        std::string_view name = lastUtf8.size() < 3 ? firstUtf8 : lastUtf8;
        const size_t blank = name.rfind(' ');
        if (blank != std::string_view::npos) {
            name.remove_prefix(blank + 1);
        }
        std::string shortName = AsciiUpperPrefix(name, 3);
        // A name that comes down to a lone dash is no name: the short name stays as it was and the
        // dash is not marked as used.
        if (shortName == "-") {
            return;
        }
        // Both branches share one UTF-16 set. José Berg takes the branch below because of his
        // first name, yet his BER must still clash with one given here.
        if (!m_usedShortNames.insert(AsciiToWide(shortName)).second) {
            shortName = AsciiUpperPrefix(firstUtf8, 1) + AsciiUpperPrefix(lastUtf8, 2);
            m_usedShortNames.insert(AsciiToWide(shortName));
        }
        competitor.SetShortName(shortName);
        return;
    }
    const std::u16string first = Utf8StringToWide(firstUtf8);
    const std::u16string last = Utf8StringToWide(lastUtf8);
    // A copy, because the erase below changes it while first and last are still needed whole for
    // the second choice.
    std::u16string name = last.size() < 3 ? first : last;
    const size_t blank = name.rfind(u' ');
    if (blank != std::u16string::npos) {
        name.erase(0, blank + 1);
    }
    std::u16string shortName = UpperPrefix(name, 3);
    if (shortName == u"-") {
        return;
    }
    if (!m_usedShortNames.insert(shortName).second) {
        shortName = UpperPrefix(first, 1) + UpperPrefix(last, 2);
        m_usedShortNames.insert(shortName);
    }
    competitor.SetShortName(WStringToUtf8(shortName));
}

CModifyCompetitor* CCompetitorContainer::NewCompetitor() {
    return m_modifications.New();
}

CModifyCompetitor* CCompetitorContainer::ModifyCompetitor(uint32_t id) {
    const CBaseCompetitor* held = Lookup(id);
    return held == nullptr ? nullptr : m_modifications.Modify(*held);
}

void CCompetitorContainer::DeleteCompetitor(uint32_t id) {
    const CBaseCompetitor* held = Lookup(id);
    if (held != nullptr) {
        m_modifications.Delete(*held);
    }
}

// Everything pending is dropped at the end, even a list that could not be sent, so pointers from
// NewCompetitor and ModifyCompetitor must not be used afterwards.
void CCompetitorContainer::CommitChanges(uint32_t ownerId, int64_t requestNumber) {
    SendList(DM_AddCompetitor, m_modifications.GetAdditions(), ownerId, requestNumber, false);
    SendList(DM_ModifyCompetitor, m_modifications.GetModifications(), ownerId, requestNumber,
             false);
    SendList(DM_DeleteCompetitor, m_modifications.GetDeletions(), ownerId, requestNumber, true);
    m_modifications.ClearAll();
}

void CCompetitorContainer::SendList(uint16_t id, CObjectVector<CModifyCompetitor>& list,
                                    uint32_t ownerId, int64_t requestNumber, bool idsOnly) {
    // The standard walk: the list ends at its first null entry.
    std::vector<CModifyCompetitor*> records;
    // Collected first because the count is written ahead of the records and must match what this
    // walk yields.
    for (CModifyCompetitor* c = list.GetFirst(); c != nullptr; c = list.GetNext()) {
        records.push_back(c);
    }
    if (records.empty() || m_dataStore == nullptr || m_module == nullptr) {
        return;
    }
    std::unique_ptr<CMessage> message = m_dataStore->NewMessage(id);
    if (!message) {
        return;
    }
    message->SetRequestTag(requestNumber);
    // Deleting competitors 7 and 9 for owner 3 writes 3, 2, 7, 9. The other two messages write
    // whole records after the count.
    message->PutUInt32(ownerId).PutInt32(static_cast<int32_t>(records.size()));
    for (CModifyCompetitor* record : records) {
        if (idsOnly) {
            message->PutUInt32(record->GetId());
        } else {
            record->Serialize(*message, false);
        }
    }
    m_module->KernelSendMessage(std::move(message));
}
