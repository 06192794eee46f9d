/*
 * Keeps one row per matching announcement of a single run or merge and sends subscribers the
 * differences. DefineColumns picks the source, attaches to its announcements and to the timer,
 * then runs a first full pass. After that OnAnnouncementsChanged and OnTimer both record row
 * changes in m_pending, and SendList turns these into messages. The pending list is the state both
 * paths share, so each path ends by sending what it gathered.
 */
#include "server/views/AnnouncementView.h"

#include "core/foundation/Languages.h"
#include "core/foundation/TimeTexts.h"
#include "core/kernel/Message.h"
#include "core/model/AnnouncementContainer.h"
#include "core/model/BaseAnnouncement.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseMerge.h"
#include "core/model/BaseRun.h"
#include "server/views/AnnouncementViewRow.h"

#include <memory>
#include <utility>
#include <vector>

namespace {

// The source's kind is read from bits of its id, and the lookup gets the id with the bit still in
// it: 0x40000005 goes to FindRun as 0x40000005, not as 5.
constexpr int32_t kRunBit = 0x40000000;
constexpr int32_t kMergeBit = 0x20000000;
constexpr int64_t kMicrosPerSecond = 1'000'000;

}  // namespace

CAnnouncementView::CAnnouncementView(CBaseModule* owner, CBaseDataCommInterface* data,
                                     uint32_t typeMask)
    : CBaseView(owner, data), m_typeMask(typeMask) {}

CAnnouncementView::~CAnnouncementView() = default;

bool CAnnouncementView::DefineColumns() {
    int32_t sourceId = 0;
    CBaseDataCommInterface* data = GetData();
    if (data == nullptr || !GetParameters().GetLong("UniqueID", sourceId)) {
        return false;
    }
    // The run bit is tested first, so an id with both bits set is looked up as a run only.
    if ((sourceId & kRunBit) != 0) {
        m_run = data->FindRun(static_cast<uint32_t>(sourceId));
    } else if ((sourceId & kMergeBit) != 0) {
        m_merge = data->FindMerge(static_cast<uint32_t>(sourceId));
    }
    // This exit comes before both Attach calls, so a view without a source observes nothing.
    if (m_run == nullptr && m_merge == nullptr) {
        return false;
    }
    CTimerObserver::Attach(data);
    m_lastSecond = 0;
    // Run and merge are unrelated pointer types to the conditional operator, hence the cast of
    // both branches to their common subject base.
    CAnnouncementsSubject* subject = m_run != nullptr
                                         ? static_cast<CAnnouncementsSubject*>(m_run)
                                         : static_cast<CAnnouncementsSubject*>(m_merge);
    CAnnouncementsObserver::Attach(subject);

    AddColumn(CBaseViewRow::kTypeDWord, "lgHeader_UniqueID", 40, 1, false);
    AddColumn(CBaseViewRow::kTypeTime, "lgHeader_Date", 130, 0, true);
    AddColumn(CBaseViewRow::kTypeTime, "lgHeader_Time", 130, 0, true);
    AddColumn(CBaseViewRow::kTypeString, "lgHeader_Type", 80, 0, false);
    AddColumn(CBaseViewRow::kTypeString, "lgHeader_Text", 600, 0, true);
    AddColumn(CBaseViewRow::kTypeDWord, "lgHeader_Priority", 60, 0, false);
    SetText(0, CLanguages::CurrentText("lgTitle_Announcements"));
    // The first fill reuses the notification path; it runs after the columns exist because it
    // creates rows and sends them at once.
    OnAnnouncementsChanged(kKindAll, subject, 0);
    return true;
}

CAnnouncementContainer* CAnnouncementView::GetContainer() const {
    if (m_run != nullptr) {
        return m_run->GetAnnouncements();
    }
    return m_merge != nullptr ? m_merge->GetAnnouncements() : nullptr;
}

// One shared bit is enough: type 5 passes mask 1 (5 & 1 = 1) but fails mask 2 (5 & 2 = 0).
bool CAnnouncementView::MatchesType(const CBaseAnnouncement& announcement) const {
    return (m_typeMask & announcement.GetType()) != 0;
}

void CAnnouncementView::OnAnnouncementsChanged(int32_t kind, CAnnouncementsSubject* /*subject*/,
                                               int64_t /*requestNumber*/) {
    CAnnouncementContainer* container = GetContainer();
    // The pointers are collected first because GetFirst and GetNext keep their position inside the
    // container; the row work below then cannot disturb the walk.
    std::vector<CBaseAnnouncement*> announcements;
    if (container != nullptr) {
        if (kind == kKindAll) {
            for (CBaseAnnouncement* a = container->GetFirst(); a != nullptr;
                 a = container->GetNext()) {
                announcements.push_back(a);
            }
        } else {
            // Added and modified announcements both come from GetChanged; which of the two a row
            // becomes is decided below by whether it already exists, not by the kind.
            CObjectVector<CBaseAnnouncement>& list =
                kind == kKindRemoved ? container->GetRemoved() : container->GetChanged();
            for (size_t i = 0; i < list.GetCount(); ++i) {
                announcements.push_back(list.GetAt(i));
            }
        }
    }
    for (CBaseAnnouncement* announcement : announcements) {
        if (announcement == nullptr) {
            continue;
        }
        auto* row = static_cast<CAnnouncementViewRow*>(FindRow(announcement->GetId()));
        if (kind != kKindRemoved && MatchesType(*announcement)) {
            if (row != nullptr) {
                row->FillCells(GetData());
                m_pending.Modified(row);
            } else {
                auto created = std::make_unique<CAnnouncementViewRow>(GetParameters(), announcement);
                created->FillCells(GetData());
                m_pending.Added(AddRow(std::move(created)));
            }
        } else if (row != nullptr) {
            // Reached for a removed announcement and also for one whose type no longer matches the
            // mask, so a changed type can take a row away.
            m_pending.Removed(*this, row);
        }
    }
    if (kind == kKindAll) {
        DropVanishedRows(container);
        SendList(kKindAll);
        return;
    }
    SendList(kKindRemoved);
    SendList(kKindModified);
    SendList(kKindAdded);
}

// Compares pointers without reading the row's announcement, which may no longer exist. With a null
// container every row goes. The removals bypass m_pending because the caller sends the whole set
// next.
void CAnnouncementView::DropVanishedRows(CAnnouncementContainer* container) {
    for (CBaseViewRow* row : GetRowOrder()) {
        const CBaseAnnouncement* held =
            container != nullptr ? container->Lookup(row->GetRowId()) : nullptr;
        if (held != static_cast<CAnnouncementViewRow*>(row)->GetAnnouncement()) {
            RemoveRow(row);
        }
    }
}

void CAnnouncementView::SendList(int kind) {
    if (kind == kKindAll) {
        // A whole set always carries every row: a client drops the rows it does not name.
        m_pending.Clear();
        SendToSubscribers(MakeUpdateMessage(kKindAll, GetRowOrder(), nullptr));
        return;
    }
    m_pending.Send(*this, {kind});
}

void CAnnouncementView::OnTimer(CTimerSubject* /*subject*/) {
    // Whole seconds are compared: 12,300,000 and 12,900,000 both give 12 and cause one scan,
    // 13,000,000 causes the next.
    const int64_t second = GetCurrentTimeUs() / kMicrosPerSecond;
    if (second == m_lastSecond) {
        return;
    }
    m_lastSecond = second;
    ++m_timerScans;
    for (CBaseViewRow* row : GetRowOrder()) {
        auto* announcementRow = static_cast<CAnnouncementViewRow*>(row);
        // UpdateRecent has to be asked before FillCells, which calls it too and drops the answer;
        // the other way round the change would go unnoticed.
        if (announcementRow->UpdateRecent()) {
            announcementRow->FillCells(GetData());
            m_pending.Modified(row);
        }
    }
    SendList(kKindModified);
}
