/*
 * Offers queued laps one at a time as new track records and writes the accepted ones back through
 * the comm object. SetRun() points the queue at the run's lap view and attaches the dialog to the
 * run's announcements and the track's records. Yes() changes the record and, when the box is
 * ticked, an announcement, then commits both together. The observer callbacks close the loop:
 * changed records thin out the queue, and added announcements let the rule learn which id belongs
 * to which class.
 */
#include "console/timing/AcceptTrackRecordDialog.h"

#include "console/ui/ZProfile.h"
#include "core/comm/RMComm.h"
#include "core/comm/RMLapView.h"
#include "core/comm/RMLapViewRow.h"
#include "core/foundation/Languages.h"
#include "core/model/BaseAnnouncement.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/ChangeKinds.h"
#include "core/model/DefaultTimeDecimals.h"
#include "core/model/ModifyAnnouncement.h"
#include "core/model/ModifyTrackRecord.h"
#include "core/model/Run.h"
#include "core/model/Track.h"
#include "core/model/TrackRecord.h"
#include "platform/ui/ZResources.h"

#include <QAbstractButton>

unsigned CAcceptTrackRecordDialog::RegisterTemplate() {
    using Kind = ZDialogTemplate::Kind;
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplateId);
    dialog.caption = "lgTitle_Track_Record_Detected";
    dialog.rect = ZDialogTemplate::At(0, 0, 200, 113);
    dialog.controls = {
        {kPictureId, Kind::kCustom, "", ZDialogTemplate::At(8, 10, 30, 16), 0, "CZelStatic"},
        {kQuestionId, Kind::kStatic, "", ZDialogTemplate::At(46, 8, 146, 20)},
        {kLapTimeId, Kind::kStatic, "", ZDialogTemplate::At(46, 32, 146, 28)},
        {kAnnounceId, Kind::kCheckBox, "lgButton_Create_Announcement",
         ZDialogTemplate::At(46, 66, 146, 12)},
        {kYesId, Kind::kDefaultButton, "lgButton_Yes", ZDialogTemplate::At(76, 91, 56, 14)},
        {kNoId, Kind::kButton, "lgButton_No", ZDialogTemplate::At(136, 91, 56, 14)},
    };
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

CAcceptTrackRecordDialog::CAcceptTrackRecordDialog(QWidget* parent)
    : COperatorQueueDialog(RegisterTemplate(), parent) {
    // Admitting and keeping use the same test, so a lap waits only as long as it would still be
    // admitted.
    m_queue.SetAdmitRule([this](const CRMLapViewRow& row) { return Beats(row); });
    // Marked invalid later, or beaten by a record set meanwhile: offered no more.
    m_queue.SetKeepRule([this](const CRMLapViewRow& row) { return Beats(row); });
    m_queue.SetListener([this] { Refresh(); });
}

CAcceptTrackRecordDialog::~CAcceptTrackRecordDialog() {
    m_queue.SetListener({});
    // The box is missing when the window's controls were never created; the stored choice then
    // stays as it was.
    if (auto* box = dynamic_cast<QAbstractButton*>(GetDlgItem(kAnnounceId))) {
        if (ZProfile* profile = ZProfile::Current()) {
            profile->WriteProfileInt(kSection, kAnnounceEntry, box->isChecked() ? 1 : 0);
        }
    }
    // Detached from both subjects here so that neither goes on notifying a destroyed dialog.
    CTrackRecordsObserver::DetachFromAll();
    CAnnouncementsObserver::DetachFromAll();
}

void CAcceptTrackRecordDialog::SetRun(CRun* run) {
    CTrackRecordsObserver::DetachFromAll();
    CAnnouncementsObserver::DetachFromAll();
    // Remembered announcements belong to the previous run and must not be updated from the new
    // one.
    m_rule.Forget();
    // Has to come before Follow() and FindTrack(): Beats() and FindTrack() both reach the run
    // through this id.
    m_runId = run != nullptr ? run->GetId() : 0;
    CRMLapView* view =
        run != nullptr && Comm() != nullptr ? Comm()->GetLapView(run->GetId(), 0) : nullptr;
    m_queue.Follow(view);
    if (run != nullptr) {
        CAnnouncementsObserver::Attach(run);
        // A run may have no track. The dialog then observes no records, but still follows the laps
        // and announcements.
        if (CTrack* track = FindTrack()) {
            CTrackRecordsObserver::Attach(track);
        }
    }
    Refresh();
}

void CAcceptTrackRecordDialog::ClearRun() {
    m_queue.Follow(nullptr);
    CTrackRecordsObserver::DetachFromAll();
    CAnnouncementsObserver::DetachFromAll();
    m_rule.Forget();
    m_runId = 0;
    Refresh();
}

CRun* CAcceptTrackRecordDialog::FindRun() const {
    return Comm() != nullptr && m_runId != 0 ? Comm()->FindRun(m_runId) : nullptr;
}

// Takes only the id from the run's track and looks the track up again through Comm(). Comm() needs
// no check of its own here, because FindRun() returns null without it.
CTrack* CAcceptTrackRecordDialog::FindTrack() const {
    CRun* run = FindRun();
    return run != nullptr && run->GetTrack() != nullptr
               ? Comm()->FindTrack(run->GetTrack()->GetId())
               : nullptr;
}

bool CAcceptTrackRecordDialog::Beats(const CRMLapViewRow& row) const {
    CRun* run = FindRun();
    return run != nullptr && TrackRecordRule::Beats(row, run->GetType(), FindTrack());
}

bool CAcceptTrackRecordDialog::IsAnnouncing() const {
    auto* box = dynamic_cast<QAbstractButton*>(GetDlgItem(kAnnounceId));
    return box != nullptr && box->isChecked();
}

void CAcceptTrackRecordDialog::OnInitDialog() {
    COperatorQueueDialog::OnInitDialog();
    InitQuestion(kPictureId, kQuestionId, kLapTimeId);
    ZProfile* profile = ZProfile::Current();
    // Ticked unless the profile holds 0: a missing entry reads as 1, and having no profile at all
    // counts as ticked too.
    dynamic_cast<QAbstractButton*>(GetDlgItem(kAnnounceId))
        ->setChecked(profile == nullptr ||
                     profile->GetProfileInt(kSection, kAnnounceEntry, 1) != 0);
    connect(dynamic_cast<QAbstractButton*>(GetDlgItem(kYesId)), &QAbstractButton::clicked, this,
            [this] { Yes(); });
    connect(dynamic_cast<QAbstractButton*>(GetDlgItem(kNoId)), &QAbstractButton::clicked, this,
            [this] { No(); });
}

void CAcceptTrackRecordDialog::OnCancel() {
    m_queue.Clear();
    Refresh();
}

// Writes the front lap into its class's record. The class is worked out from the lap and the
// record is looked up at this moment, so the values go to the record as it now stands.
void CAcceptTrackRecordDialog::Yes() {
    const CRMLapViewRow* row = m_queue.FindFront();
    if (row == nullptr) {
        m_queue.Remove(m_queue.GetFront());
        return;
    }
    CTrack* track = FindTrack();
    const CBaseTrackRecord* record =
        track != nullptr ? track->FindTrackRecord(TrackRecordRule::ClassOf(*row)) : nullptr;
    if (row->GetCompetitor() == nullptr || record == nullptr) {
        // Nothing to write to: the lap stays for the operator.
        return;
    }
    // Read while the row is at hand, as the removal below works by id.
    const uint32_t id = row->GetId();
    if (CModifyTrackRecord* modified = Comm()->ModifyTrackRecord(track->GetId(), record->GetId())) {
        modified->SetLapTime(row->GetFields().lapTime);
        modified->SetDate(row->GetPassingTime());
        modified->SetComment(TrackRecordRule::Comment(*row));
    }
    if (IsAnnouncing()) {
        const std::string className = TrackRecordRule::ClassOf(*row);
        const std::string text = TrackRecordRule::AnnouncementText(*row);
        const uint32_t held = m_rule.FindAnnouncement(className);
        // The first accepted lap of a class finds no held announcement and adds one. Once
        // OnAnnouncementsChanged() has matched its id, the next lap of that class modifies the
        // same announcement. If the held one can no longer be modified, the null result leads to a
        // new one.
        CModifyAnnouncement* announcement = held != TrackRecordRule::kNoAnnouncement
                                                ? Comm()->ModifyAnnouncement(m_runId, held)
                                                : nullptr;
        if (announcement == nullptr) {
            announcement = Comm()->NewAnnouncement(m_runId);
        }
        if (announcement != nullptr) {
            announcement->SetText(text);
            // The flag is added to the type with OR, so bits already set on a reused announcement
            // stay set.
            announcement->SetType(announcement->GetType() | TrackRecordRule::kAnnouncementFlag);
            // Leaves class and text with the rule, which compares them with the announcements
            // reported as added to find the id.
            m_rule.ExpectAnnouncement(className, text);
        }
    }
    m_queue.Remove(id);
    // One commit sends the record and the announcement. The lap is already out of the queue, so a
    // record change that follows does not meet it there.
    Comm()->CommitChanges(0, 0);
    Refresh();
}

void CAcceptTrackRecordDialog::No() {
    m_queue.Remove(m_queue.GetFront());
}

// With a record of 62.0, laps of 61.2 and 61.5 in the same class may both be waiting. Accepting
// 61.2 makes it the record, and 61.5 is dropped here instead of being offered.
void CAcceptTrackRecordDialog::OnTrackRecordsChanged(int32_t /*kind*/,
                                                     CBaseTrackRecord* /*trackRecord*/,
                                                     int64_t /*requestNumber*/) {
    // A record set here or elsewhere: the laps that no longer beat their class's record leave.
    for (uint32_t id : m_queue.GetIds()) {
        const CRMLapViewRow* row = m_queue.Find(id);
        // An id whose row can no longer be found goes as well.
        if (row == nullptr || !Beats(*row)) {
            m_queue.Remove(id);
        }
    }
}

void CAcceptTrackRecordDialog::OnAnnouncementsChanged(int32_t kind, CAnnouncementsSubject* subject,
                                                      int64_t /*requestNumber*/) {
    CRun* run = FindRun();
    // Only additions to the followed run matter. The cast makes the comparison one between
    // pointers to the same base, as a run's subject part may lie at another address than the run
    // itself.
    if (kind != kChangeAdded || run == nullptr ||
        subject != static_cast<CAnnouncementsSubject*>(run)) {
        return;
    }
    // The added record is the one with the text sent, wherever it stands in the list.
    for (CBaseAnnouncement* announcement = Comm()->GetFirstAnnouncement(m_runId);
         announcement != nullptr; announcement = Comm()->GetNextAnnouncement(m_runId)) {
        m_rule.OnAnnouncementAdded(announcement->GetId(), announcement->GetText());
    }
}

void CAcceptTrackRecordDialog::Refresh() {
    const CRMLapViewRow* row = m_queue.FindFront();
    if (row == nullptr) {
        HideQueue();
        return;
    }
    InitDialog();
    setWindowTitle(
        QString::fromStdString(CLanguages::CurrentText("lgTitle_Track_Record_Detected")));
    ShowQuestion(kQuestionId, TrackRecordRule::Question(*row), kLapTimeId,
                 TrackRecordRule::LapTimeText(*row, GetDefaultTimeDecimals(kLapDecimals)));
    ShowQueue();
}
