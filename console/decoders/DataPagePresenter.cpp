/*
 * Keeps the chosen event, the shown run, the transponder filter and the list rows, and decides
 * what the view shows. A chosen run passes through SetRun and ShowRun, which let the previous run
 * go, fill the view and attach as observer of the new run; its later changes come back as calls
 * here and are turned into view calls. The store's run list is watched too, because a run record
 * can be destroyed and replaced by another with the same id. m_lostRunId and the two window flags
 * bridge that gap. m_run is borrowed, so it must be null once its run is gone.
 */
#include "console/decoders/DataPagePresenter.h"

#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/foundation/ObjectVector.h"
#include "core/foundation/TimeTexts.h"
#include "core/model/AnnouncementContainer.h"
#include "core/model/BaseAnnouncement.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseEvent.h"
#include "core/model/BasePassing.h"
#include "core/model/BaseRange.h"
#include "core/model/ChangeKinds.h"
#include "core/model/Run.h"
#include "platform/ui/IFileDialog.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZTypes.h"

#include <cstdio>

namespace {

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

}  // namespace

// The run list is watched from the start and not just while a run is shown, so that a lost run can
// be found again. No view call may be made here: the page constructs the presenter before its
// controls.
DataPagePresenter::DataPagePresenter(CRMComm* comm, IDataPageView& view)
    : m_comm(comm), m_view(view) {
    if (m_comm != nullptr) {
        if (CBaseDataCommInterface* store = m_comm->GetDataStore()) {
            CRunsObserver::Attach(store);
        }
    }
}

// A run that outlives the page must not report to a destroyed presenter, so the shown run's
// subjects are let go here.
DataPagePresenter::~DataPagePresenter() {
    DetachFromRun();
}

// No run is chosen yet, so the lists start disabled. The server's current run is not shown by
// itself; it decides the state of the switch button.
void DataPagePresenter::OnPageInitialised() {
    m_view.EnableLists(false);
    OnCurrentRunChanged(m_comm != nullptr ? m_comm->GetCurrentRun() : nullptr);
}

void DataPagePresenter::OnCurrentRunChanged(CRun* run) {
    m_view.EnableSwitchToCurrentRun(run != nullptr);
}

// ChooseEvent has already stored the new id when the operator's choice arrives here, so comparing
// ids alone would take that choice for a repeat; m_eventChosen tells them apart. With a run of
// event 5 shown, event 5 handed over again changes nothing, while event 7 clears the run.
void DataPagePresenter::OnEventSelected(const CBaseEvent* event) {
    // The frame hands its current event to the pages again whenever the server changes that
    // event's record: that is no other event, and a run shown of it stays. The operator's own
    // choice of an event, and another event or none, clear the run.
    const bool handedAgain = !m_eventChosen && event != nullptr && m_hasEvent &&
                             event->GetId() == m_eventId && m_run != nullptr;
    // The mark holds for one call. Left set, it would make the frame's next repeat of the same
    // event clear the run.
    m_eventChosen = false;
    if (event != nullptr) {
        m_eventId = event->GetId();
        m_hasEvent = true;
    }
    if (!handedAgain) {
        SetRun(nullptr);
    }
}

// Dialogs end first, since they may be working on the run about to be let go. m_run is null before
// the rows are rebuilt, so both lists come out empty. Clearing m_lostRunId keeps a run list read
// later from bringing the old run back, and clearing m_hasEvent lets the same event be chosen
// again.
void DataPagePresenter::OnDisconnected() {
    m_view.EndDialogs();
    m_view.AnalysisReset();
    m_view.SequenceHide();
    DetachFromRun();
    m_run = nullptr;
    m_runId = 0;
    m_lostRunId = 0;
    m_hasEvent = false;
    m_view.ShowPassingsOf(kNoRun);
    m_view.ClearCompetitors();
    RebuildRanges();
    RebuildAnnouncements();
    m_view.EnableLists(false);
}

// Searches forward from the selection and does not turn back. With no event at entries 0 and 2 and
// event 12 at entry 1, selections 0 and 1 both give 1, and 2 gives -1. A negative selection is
// turned away before the cast, which would make it a huge index.
int DataPagePresenter::EventEntry(const std::vector<int64_t>& itemData, int selection) {
    if (selection < 0) {
        return -1;
    }
    for (size_t entry = static_cast<size_t>(selection); entry < itemData.size(); ++entry) {
        if (itemData[entry] != kNoEventEntry) {
            return static_cast<int>(entry);
        }
    }
    return -1;
}

// Records the choice but leaves the run alone: that is cleared when the event comes back through
// OnEventSelected. An unknown event, or the one already chosen, gives false and changes nothing,
// so picking the same event again keeps its run.
bool DataPagePresenter::ChooseEvent(uint32_t eventId) {
    if (m_comm == nullptr || m_comm->FindEvent(eventId) == nullptr) {
        return false;
    }
    if (m_hasEvent && eventId == m_eventId) {
        return false;
    }
    m_eventId = eventId;
    m_hasEvent = true;
    m_eventChosen = true;
    return true;
}

// On an unknown id nothing changes, and false lets the page set its combo back. The run already
// shown is not skipped: it is let go and shown afresh.
bool DataPagePresenter::ChooseRun(uint32_t runId) {
    CRun* run = m_comm != nullptr ? m_comm->FindRun(runId) : nullptr;
    if (run == nullptr) {
        return false;
    }
    SetRun(run);
    return true;
}

// The four subjects are parts of the run object, so this may be called only while the run exists;
// ForgetRun leaves it out for that reason. m_run stays set, and callers that go on using the
// presenter replace or clear it next.
void DataPagePresenter::DetachFromRun() {
    if (m_run == nullptr) {
        return;
    }
    CPassingsObserver::Detach(m_run);
    CAnnouncementsObserver::Detach(m_run);
    CCompetitorsObserver::Detach(m_run);
    CRangesObserver::Detach(m_run);
}

// For a choice by the operator or a change of event. It gives up waiting for a lost run, so that a
// run list read later does not replace the new choice.
void DataPagePresenter::SetRun(CRun* run) {
    m_lostRunId = 0;
    ShowRun(run);
}

// The old run is let go while m_run still points to it, and the filter, which belongs to its
// competitors, is dropped. m_run and m_runId are set before the observers attach, because
// attaching can report at once and the handlers test both. With null just the clearing part has an
// effect.
void DataPagePresenter::ShowRun(CRun* run) {
    if (m_run != nullptr) {
        m_run->RefreshPassings();
        m_view.ShowPassingsOf(kNoRun);
        DetachFromRun();
    }
    m_run = run;
    m_runId = run != nullptr ? run->GetId() : 0;
    m_filter.clear();
    m_view.EnableShowAll(false);
    m_view.AnalysisSetRun(run);
    m_view.SequenceSetRun(run);
    m_view.ClearCompetitors();
    if (run != nullptr) {
        run->RequestPassings();
        m_view.ShowPassingsOf(m_runId);
        CAnnouncementsObserver::Attach(run);
        // The run's competitor list may be open already: attaching reports it at once.
        m_view.FillCompetitors(m_runId);
        CCompetitorsObserver::Attach(run);
        CRangesObserver::Attach(run);
        CPassingsObserver::Attach(run);
        m_view.SetRunCaption(RunCaption(m_runId));
    }
    // Done for a null run too: the rebuilds then send empty rows, which wipes those of the
    // previous run.
    RebuildRanges();
    RebuildAnnouncements();
    m_view.EnableLists(run != nullptr);
}

// The id is written in hexadecimal, so run 255 ends in "(ID : 0xff)". A text too long for the
// buffer is cut at 63 bytes, and since the id stands last it would be the first part lost.
std::string DataPagePresenter::RunCaption(uint32_t runId) {
    char caption[64];
    std::snprintf(caption, sizeof caption, "%s (ID : 0x%x)",
                  Text("lgLabel_Run_Diagnostics").c_str(), runId);
    return caption;
}

// index is the range's place in the run's own vector, which can differ from the row number because
// null entries get no row. first and last stay as numbers so that OnDeleteRange can recognise the
// range later. An open range has no known end and so no length.
DataPagePresenter::RangeRow DataPagePresenter::MakeRangeRow(size_t index, const CBaseRange& range) {
    RangeRow row;
    row.index = index;
    row.first = range.GetFirst();
    row.last = range.GetLast();
    row.begin = std::to_string(range.GetFirst());
    if (range.GetLast() == CBaseRange::kOpen) {
        row.end = Text("lgText_Unknown");
        row.length = "-";
    } else {
        row.end = std::to_string(range.GetLast());
        // A range whose end lies before its begin covers nothing.
        row.length = range.GetLast() >= range.GetFirst()
                         ? std::to_string(uint64_t{range.GetLast()} - range.GetFirst() + 1)
                         : "0";
    }
    return row;
}

DataPagePresenter::AnnouncementRow DataPagePresenter::MakeAnnouncementRow(
    const CBaseAnnouncement& announcement) {
    AnnouncementRow row;
    row.id = announcement.GetId();
    char time[32];
    // The stored stamp is local time already: no zone correction.
    FormatTimeStamp(time, sizeof time, "%H:%M", announcement.GetTimestamp() / 1'000'000, true);
    row.time = time;
    row.text = announcement.GetText();
    // The first bit wins: a type with both bits set is shown as official. With neither bit the
    // type cell stays empty.
    if ((announcement.GetType() & 0x01) != 0) {
        row.type = Text("lgLabel_Official");
    } else if ((announcement.GetType() & 0x02) != 0) {
        row.type = Text("lgLabel_Race_Control");
    }
    row.idText = std::to_string(announcement.GetId());
    return row;
}

// Makes the rows anew from the run, leaving out null entries. A removal can be reported while the
// range is still in the vector, so the caller names it as leaving and it gets no row.
void DataPagePresenter::RebuildRanges(const CBaseRange* leaving) {
    m_rangeRows.clear();
    if (m_run != nullptr) {
        CObjectVector<CBaseRange>& ranges = m_run->GetRanges();
        for (size_t i = 0; i < ranges.GetCount(); ++i) {
            const CBaseRange* range = ranges.GetAt(i);
            if (range != nullptr && range != leaving) {
                m_rangeRows.push_back(MakeRangeRow(i, *range));
            }
        }
    }
    m_view.ShowRanges(m_rangeRows);
}

// The walk takes no position argument, so the container itself remembers where it is: nothing
// called inside the loop may walk the same container. Without a run or a container the view still
// gets an empty set of rows.
void DataPagePresenter::RebuildAnnouncements() {
    m_announcementRows.clear();
    if (m_run != nullptr) {
        if (CAnnouncementContainer* announcements = m_run->GetAnnouncements()) {
            for (CBaseAnnouncement* a = announcements->GetFirst(); a != nullptr;
                 a = announcements->GetNext()) {
                m_announcementRows.push_back(MakeAnnouncementRow(*a));
            }
        }
    }
    m_view.ShowAnnouncements(m_announcementRows);
}

// Builds the filter from nothing at each click. A competitor with two transponders puts both in,
// each cut down by kTransponderMask. No selection, an unknown competitor or one without
// transponders leaves the filter empty, which shows all passings and disables Show All.
void DataPagePresenter::OnCompetitorClick() {
    m_filter.clear();
    const uint32_t competitorId = m_view.SelectedCompetitor();
    if (m_run != nullptr && competitorId != 0) {
        if (const CBaseCompetitor* competitor = m_run->FindCompetitor(competitorId)) {
            for (size_t i = 0; i < competitor->GetTransponders().size(); ++i) {
                m_filter.push_back(competitor->GetTransponderAt(i) & kTransponderMask);
            }
        }
    }
    m_view.SetTransponderFilter(m_filter);
    m_view.EnableShowAll(!m_filter.empty());
}

// The selection goes too, so that no competitor stays marked whose filter no longer applies.
void DataPagePresenter::OnShowAll() {
    m_view.EnableShowAll(false);
    m_view.ClearCompetitorSelection();
    m_filter.clear();
    m_view.SetTransponderFilter(m_filter);
}

// The time is handed on whether or not the analysis window is showing.
void DataPagePresenter::OnPassingClick(int64_t passingTime) {
    if (m_run != nullptr) {
        m_view.AnalysisSetStartTime(passingTime);
    }
}

// The tasks can be chosen without a run, so they are stopped here with a message whose text the
// caller names. The range and run commands return silently instead, since their menu is empty
// without a run.
bool DataPagePresenter::RequireRun(const char* textKey) {
    if (m_run != nullptr) {
        return true;
    }
    ZServices::MessageBox().Show(m_view.Owner(), Text(textKey), Text("lgTitle_Select_a_Run"),
                                 MB_OK | MB_ICONINFORMATION);
    return false;
}

void DataPagePresenter::OnExportPassings() {
    if (!RequireRun("lgMsgGeneral_Please_Select_a_Run_To_Export")) {
        return;
    }
    const std::string filter = Text("lgLabel_CSV_Files") + " (*.csv)";
    int filterIndex = 0;
    // Goes in as the suggested name and comes back as the chosen path. A false result from the
    // file dialog ends the export without a message.
    std::string path = "Passings.csv";
    if (!ZServices::FileDialog().Save(m_view.Owner(), Text("lgLabel_Passings_File"), filter,
                                      filterIndex, path)) {
        return;
    }
    // A failed write must not look like a saved file.
    if (!m_view.ExportPassings(path)) {
        ZServices::MessageBox().Show(m_view.Owner(), Text("lgMsgGeneral_Unable_to_create_export"),
                                     Text("lgTitle_Export_Error"), MB_OK | MB_ICONWARNING);
    }
}

void DataPagePresenter::OnAnalyzeTransponders() {
    if (RequireRun("lgMsgGeneral_Please_Select_a_Run_To_Analyze")) {
        m_view.ShowAnalysis();
    }
}

void DataPagePresenter::OnCheckOutOfSequence() {
    if (RequireRun("lgMsgGeneral_Please_Select_a_Run_To_Analyze")) {
        m_view.ShowSequence();
    }
}

void DataPagePresenter::OnRunProperties() {
    if (m_run != nullptr) {
        m_view.RunRunDialog(m_runId);
    }
}

// The index 0 has no meaning here: for a new range RunRangeDialog does not look it up.
void DataPagePresenter::OnAddRange() {
    if (m_run != nullptr) {
        m_view.RunRangeDialog(m_runId, 0, true);
    }
}

// Translates the selected row into the range's place in the run. The sign is tested before the
// cast, as -1 stands for no selection.
void DataPagePresenter::OnEditRange() {
    const int row = m_view.SelectedRange();
    if (m_run == nullptr || row < 0 || static_cast<size_t>(row) >= m_rangeRows.size()) {
        return;
    }
    m_view.RunRangeDialog(m_runId, m_rangeRows[static_cast<size_t>(row)].index, false);
}

void DataPagePresenter::OnDeleteRange() {
    const int row = m_view.SelectedRange();
    if (m_run == nullptr || row < 0 || static_cast<size_t>(row) >= m_rangeRows.size()) {
        return;
    }
    // A copy and not a reference: RebuildRanges clears m_rangeRows if the ranges change while the
    // question is open.
    const RangeRow chosen = m_rangeRows[static_cast<size_t>(row)];
    // The second button, No, is the default, so that a stray Enter does not delete the range.
    const int answer = ZServices::MessageBox().Show(
        m_view.Owner(), Text("lgMsgGeneral_Delete_Selected_Range"), Text("lgTitle_Delete_Range"),
        MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION);
    // The question may have waited while the ranges changed: delete only the range the row
    // showed, found again at its place with its ids.
    if (answer != IDYES || m_run == nullptr) {
        return;
    }
    // If the row showed 100 to 199 at place 1 and the range before it has gone meanwhile, place 1
    // holds other ids or nothing, and the method leaves without deleting.
    CObjectVector<CBaseRange>& ranges = m_run->GetRanges();
    if (chosen.index >= ranges.GetCount()) {
        return;
    }
    CBaseRange* range = ranges.GetAt(chosen.index);
    if (range == nullptr || range->GetFirst() != chosen.first || range->GetLast() != chosen.last) {
        return;
    }
    // The row is not taken out here: the list is made again in OnRangesChanged when the run
    // reports the removal.
    m_run->DeleteRange(range);
}

// Empty without a run, which keeps the page from opening a menu. Editing and deleting need a
// selected row and are greyed out without one, so the menu keeps its shape; adding a range and the
// run's properties need just the run.
std::vector<ZMenuItem> DataPagePresenter::RangesMenu() const {
    std::vector<ZMenuItem> items;
    if (m_run == nullptr) {
        return items;
    }
    const int row = m_view.SelectedRange();
    const bool chosen = row >= 0 && static_cast<size_t>(row) < m_rangeRows.size();
    items.push_back(ZMenuItem::Command(kAddRange, Text("lgMenu_Add_Range")));
    ZMenuItem edit = ZMenuItem::Command(kEditRange, Text("lgMenu_Edit_Range"));
    edit.enabled = chosen;
    items.push_back(edit);
    ZMenuItem remove = ZMenuItem::Command(kDeleteRange, Text("lgMenu_Delete_Range"));
    remove.enabled = chosen;
    items.push_back(remove);
    items.push_back(ZMenuItem::Separator());
    items.push_back(ZMenuItem::Command(kRunProperties, Text("lgMenu_Run_Properties")));
    return items;
}

// Takes the commands of both the tasks and the ranges menu. True says that the command belongs
// here, even if its handler did nothing for want of a run or a row; false lets the page try its
// base class.
bool DataPagePresenter::OnCommand(uint32_t command) {
    switch (command) {
        case kRunProperties:
            OnRunProperties();
            return true;
        case kAddRange:
            OnAddRange();
            return true;
        case kEditRange:
            OnEditRange();
            return true;
        case kDeleteRange:
            OnDeleteRange();
            return true;
        case kExportPassings:
            OnExportPassings();
            return true;
        case kAnalyzeTransponders:
            OnAnalyzeTransponders();
            return true;
        case kCheckOutOfSequence:
            OnCheckOutOfSequence();
            return true;
        default:
            return false;
    }
}

// Each of the run's four subjects reports its end, so this can be called several times for one
// run. The first call does the work and clears m_run; the later ones return at the top, which
// keeps them from overwriting m_lostRunId with 0.
void DataPagePresenter::ForgetRun() {
    if (m_run == nullptr) {
        return;
    }
    // The run is being destroyed: none of it may be touched, its subjects let go of us. A run
    // list read again destroys every run and makes them anew: the run is waited for by its id.
    m_lostRunId = m_runId;
    // Asked before the calls below can change the windows. OnRunsChanged uses the answers to open
    // them again for the run that takes this one's place.
    m_lostWithAnalysis = m_view.IsAnalysisShown();
    m_lostWithSequence = m_view.IsSequenceShown();
    m_run = nullptr;
    m_runId = 0;
    m_filter.clear();
    m_view.EndDialogs();
    m_view.AnalysisSetRun(nullptr);
    m_view.SequenceSetRun(nullptr);
    m_view.ShowPassingsOf(kNoRun);
    m_view.ClearCompetitors();
    m_view.EnableShowAll(false);
    RebuildRanges();
    RebuildAnnouncements();
    m_view.EnableLists(false);
}

// A reload makes both tool windows work their data out again, added passings go to the analysis
// alone, and a modified passing needs just a redraw. Null entries among the added are skipped, and
// other kinds are ignored.
void DataPagePresenter::OnPassingsChanged(int32_t kind, CObjectVector<CBasePassing>* passings,
                                          int64_t /*requestNumber*/) {
    if (m_run == nullptr) {
        return;
    }
    // The passing list follows the run itself; the tool windows follow through the page.
    switch (kind) {
        case kChangeReloaded:
            m_view.AnalysisReload();
            m_view.SequenceCompute();
            break;
        case kChangeAdded:
            if (passings != nullptr) {
                std::vector<const CBasePassing*> added;
                for (size_t i = 0; i < passings->GetCount(); ++i) {
                    if (const CBasePassing* passing = passings->GetAt(i)) {
                        added.push_back(passing);
                    }
                }
                m_view.AnalysisAddPassings(added);
            }
            break;
        case kChangeModified:
            m_view.RepaintPassings();
            break;
        default:
            break;
    }
}

// A run has several subjects as bases. The cast picks the one for announcements, so a report from
// any other run is dropped.
void DataPagePresenter::OnAnnouncementsChanged(int32_t /*kind*/, CAnnouncementsSubject* subject,
                                               int64_t /*requestNumber*/) {
    if (m_run == nullptr || subject != static_cast<CAnnouncementsSubject*>(m_run)) {
        return;
    }
    // Every kind: the rows are made again from the run, so no row outlives its announcement.
    RebuildAnnouncements();
}

// Can be called from inside ShowRun, at the moment it attaches to a run whose competitors are
// already there. Adding and removing let the list bring itself up to date from the run id, while a
// modified competitor needs just a redraw.
void DataPagePresenter::OnCompetitorsChanged(int32_t kind, CCompetitorsSubject* subject,
                                             int64_t /*requestNumber*/) {
    if (m_run == nullptr || subject != static_cast<CCompetitorsSubject*>(m_run)) {
        return;
    }
    switch (kind) {
        case kChangeReloaded:
            // The whole set came anew: the rows are the run's competitors as held now.
            m_view.FillCompetitors(m_runId);
            m_view.SequenceFillCompetitors();
            break;
        case kChangeAdded:
            m_view.AddCompetitors(m_runId);
            m_view.SequenceFillCompetitors();
            break;
        case kChangeModified:
            m_view.RepaintCompetitors();
            break;
        case kChangeRemoved:
            m_view.RemoveCompetitors(m_runId);
            break;
        default:
            break;
    }
}

// Only for a removal is the reported range left out of the rows; after any other change it belongs
// among them.
void DataPagePresenter::OnRangesChanged(int32_t kind, CBaseRange* range,
                                        int64_t /*requestNumber*/) {
    if (m_run == nullptr) {
        return;
    }
    RebuildRanges(kind == kChangeRemoved ? range : nullptr);
    // The ranges decide which passings are the run's: they are fetched again.
    m_run->RefreshPassings();
    m_run->RequestPassings();
}

void DataPagePresenter::OnSubjectDestroyed(CPassingsSubject* /*subject*/) {
    ForgetRun();
}

void DataPagePresenter::OnSubjectDestroyed(CAnnouncementsSubject* /*subject*/) {
    ForgetRun();
}

void DataPagePresenter::OnSubjectDestroyed(CCompetitorsSubject* /*subject*/) {
    ForgetRun();
}

void DataPagePresenter::OnSubjectDestroyed(CRangesSubject* /*subject*/) {
    ForgetRun();
}

// An added run matters as well as a reload, since the lost run may return by itself. If the store
// does not hold the wanted id the presenter goes on waiting, and if it holds the record already
// shown nothing is done. When run 12 is shown and the store now has another record with id 12, the
// view moves to that one and the filter is dropped.
void DataPagePresenter::OnRunsChanged(int32_t kind, CBaseRun* /*run*/, int64_t /*requestNumber*/) {
    if (kind != kChangeReloaded && kind != kChangeAdded) {
        return;
    }
    // A run list read again replaces every run record: the shown record is retired (it goes
    // when the message has been read, which ForgetRun would then hear of), or was dropped
    // already. The store's record of the same id is shown in its place.
    const uint32_t wanted = m_run != nullptr ? m_runId : m_lostRunId;
    CRun* again = m_comm != nullptr && wanted != 0 ? m_comm->FindRun(wanted) : nullptr;
    if (again == nullptr || again == m_run) {
        return;
    }
    // While the old record is still shown the windows can be asked directly. Once ForgetRun has
    // run, the state it noted counts instead.
    const bool analysis = m_run != nullptr ? m_view.IsAnalysisShown() : m_lostWithAnalysis;
    const bool sequence = m_run != nullptr ? m_view.IsSequenceShown() : m_lostWithSequence;
    // The retired record is let go without being touched: its passings are the server's still.
    DetachFromRun();
    // With m_run null, ShowRun skips its steps for an outgoing run, the first of which would
    // refresh the passings of the retired record.
    m_run = nullptr;
    m_lostRunId = 0;
    ShowRun(again);
    if (analysis) {
        m_view.ShowAnalysis();
    }
    if (sequence) {
        m_view.ShowSequence();
    }
}

void DataPagePresenter::OnSubjectDestroyed(CRunsSubject* /*subject*/) {
    // The store itself is gone: nothing will come back.
    m_lostRunId = 0;
}
