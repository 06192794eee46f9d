/*
 * Reads an announcement once at opening and writes it back on save. The bits read at opening are
 * the base for the saved type, so bits other than the two type choices survive an edit.
 */
#include "console/events/AnnouncementModel.h"

#include "console/events/AnnouncementRules.h"
#include "core/comm/RMComm.h"
#include "core/model/BaseAnnouncement.h"
#include "core/model/ModifyAnnouncement.h"

AnnouncementModel::AnnouncementModel(CRMComm& comm, uint32_t ownerId, int64_t key)
    : m_comm(comm), m_ownerId(ownerId), m_key(key) {
    // A new announcement leaves m_found true, which lets Save pass its first check.
    if (IsNew()) {
        return;
    }
    const CBaseAnnouncement* found = m_comm.GetAnnouncement(ownerId, static_cast<uint32_t>(key));
    m_found = found != nullptr;
    if (m_found) {
        m_bits = found->GetType();
        m_typeIndex = AnnouncementRules::TypeIndex(m_bits, 0);
        m_text = found->GetText();
    }
}

AnnouncementModel::Saved AnnouncementModel::Save(int typeIndex, const std::string& text) {
    if (!m_found) {
        return Saved::kNothing;
    }
    // Checked before a record is requested, so a refused text leaves no change pending.
    if (!AnnouncementRules::TextFits(text)) {
        return Saved::kTooLong;
    }
    CModifyAnnouncement* record =
        IsNew() ? m_comm.NewAnnouncement(m_ownerId)
                : m_comm.ModifyAnnouncement(m_ownerId, static_cast<uint32_t>(m_key));
    if (record == nullptr) {
        return Saved::kNothing;
    }
    record->SetText(text);
    record->SetType(AnnouncementRules::TypeBits(IsNew() ? 0 : m_bits, typeIndex));
    m_comm.CommitChanges(0, 0);
    return Saved::kSaved;
}
