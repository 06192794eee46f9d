#pragma once

#include "console/decoders/IDataPageView.h"
#include "core/model/AnnouncementsObserver.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/PassingsObserver.h"
#include "core/model/RangesObserver.h"
#include "core/model/RunsObserver.h"

#include "platform/ui/ZMenuItem.h"

#include <cstdint>
#include <string>
#include <vector>

class CBaseAnnouncement;
class CBaseEvent;
class CBaseRange;
class CRMComm;
class CRun;

// The rules of the diagnostics data page without its widgets: which event and run are shown,
// what each change of the shown run's passings, announcements, competitors and ranges does to
// the lists and tool windows, the competitor filter of the passings, the tasks (export, analysis,
// out of sequence) and the range and run commands. It keeps the shown run's id and lets go of
// the run the moment the store drops it; when the store brings a run of that id back (a run
// list read again replaces every run record), the page shows it again with the tool windows
// that were open, until the operator or the frame chooses otherwise. The range rows hold their
// range's place and ids, never a record. User interface thread.
class DataPagePresenter : public CPassingsObserver,
                          public CAnnouncementsObserver,
                          public CCompetitorsObserver,
                          public CRangesObserver,
                          public CRunsObserver {
public:
    using RangeRow = IDataPageView::RangeRow;
    using AnnouncementRow = IDataPageView::AnnouncementRow;

    // The page's commands.
    static constexpr uint32_t kRunProperties = 34001;
    static constexpr uint32_t kAddRange = 34010;
    static constexpr uint32_t kEditRange = 34011;
    static constexpr uint32_t kDeleteRange = 34012;
    static constexpr uint32_t kExportPassings = 34014;
    static constexpr uint32_t kAnalyzeTransponders = 34015;
    static constexpr uint32_t kCheckOutOfSequence = 34016;

    // The passing list's run while no run is shown: an id no run has.
    static constexpr uint32_t kNoRun = 0xFFFFFFFF;
    // The item data of an event combo entry that stands for no event.
    static constexpr int64_t kNoEventEntry = -1;
    // Transponder numbers are the low 29 bits of a code.
    static constexpr uint32_t kTransponderMask = 0x1FFFFFFF;

    // Neither is owned; the comm may be null (nothing is shown then).
    DataPagePresenter(CRMComm* comm, IDataPageView& view);
    ~DataPagePresenter() override;
    DataPagePresenter(const DataPagePresenter&) = delete;
    DataPagePresenter& operator=(const DataPagePresenter&) = delete;

    // The frame's notifications.
    void OnPageInitialised();
    void OnCurrentRunChanged(CRun* run);
    // The frame's event: the run shown is cleared, unless the frame only hands the page's event
    // again (it does at every change of the current event's record).
    void OnEventSelected(const CBaseEvent* event);
    void OnDisconnected();

    // The entry of the event combo that a selection stands for: entries standing for no event
    // pass the choice to the next entry down; -1 when none is left.
    static int EventEntry(const std::vector<int64_t>& itemData, int selection);
    // The operator chose the event of the id: true when it is another event the store holds,
    // which is then kept (the page makes it the frame's event).
    bool ChooseEvent(uint32_t eventId);
    // The operator chose the run of the id: false when the store does not hold it (the combo
    // goes back to the shown run).
    bool ChooseRun(uint32_t runId);
    // Shows the run's data; null shows none. Either way a run the store dropped is no longer
    // waited for.
    void SetRun(CRun* run);
    // The run the store dropped while it was shown, waited for to come back; 0 when none.
    uint32_t GetLostRunId() const { return m_lostRunId; }

    void OnCompetitorClick();
    void OnShowAll();
    // The time of day of the passing the operator clicked.
    void OnPassingClick(int64_t passingTime);

    // The tasks.
    void OnExportPassings();
    void OnAnalyzeTransponders();
    void OnCheckOutOfSequence();
    // The commands of the ranges list's menu.
    void OnRunProperties();
    void OnAddRange();
    void OnEditRange();
    void OnDeleteRange();

    // The commands no control of the page raises, as the ranges list's menu offers them: a new
    // range and the run's properties with a run shown, editing and deleting with a row chosen.
    std::vector<ZMenuItem> RangesMenu() const;
    // Runs one of the page's commands; false for another id.
    bool OnCommand(uint32_t command);

    // Null while no run is shown.
    CRun* GetRun() const { return m_run; }
    uint32_t GetRunId() const { return m_run != nullptr ? m_runId : 0; }
    uint32_t GetEventId() const { return m_eventId; }
    const std::vector<RangeRow>& RangeRows() const { return m_rangeRows; }
    const std::vector<AnnouncementRow>& AnnouncementRows() const { return m_announcementRows; }
    // The transponder numbers the passings are narrowed to; empty for all.
    const std::vector<uint32_t>& Filter() const { return m_filter; }

    static RangeRow MakeRangeRow(size_t index, const CBaseRange& range);
    static AnnouncementRow MakeAnnouncementRow(const CBaseAnnouncement& announcement);
    // "Run diagnostics (ID : 0x40000001)".
    static std::string RunCaption(uint32_t runId);

    // CPassingsObserver
    void OnPassingsChanged(int32_t kind, CObjectVector<CBasePassing>* passings,
                           int64_t requestNumber) override;
    void OnSubjectDestroyed(CPassingsSubject* subject) override;
    // CAnnouncementsObserver
    void OnAnnouncementsChanged(int32_t kind, CAnnouncementsSubject* subject,
                                int64_t requestNumber) override;
    void OnSubjectDestroyed(CAnnouncementsSubject* subject) override;
    // CCompetitorsObserver
    void OnCompetitorsChanged(int32_t kind, CCompetitorsSubject* subject,
                              int64_t requestNumber) override;
    void OnSubjectDestroyed(CCompetitorsSubject* subject) override;
    // CRangesObserver
    void OnRangesChanged(int32_t kind, CBaseRange* range, int64_t requestNumber) override;
    void OnSubjectDestroyed(CRangesSubject* subject) override;
    // CRunsObserver: a dropped run that comes back is shown again.
    void OnRunsChanged(int32_t kind, CBaseRun* run, int64_t requestNumber) override;
    void OnSubjectDestroyed(CRunsSubject* subject) override;

private:
    void ShowRun(CRun* run);
    void DetachFromRun();
    // The store dropped the shown run: everything shown of it goes, without touching it.
    void ForgetRun();
    // Without the range a removal names, which is still held during the notification.
    void RebuildRanges(const CBaseRange* leaving = nullptr);
    void RebuildAnnouncements();
    // Asks for the run first: true when a run is shown.
    bool RequireRun(const char* textKey);

    CRMComm* m_comm;
    IDataPageView& m_view;
    CRun* m_run = nullptr;
    uint32_t m_runId = 0;
    uint32_t m_eventId = 0;
    bool m_hasEvent = false;
    // ChooseEvent took the operator's event; the frame's selection of it follows.
    bool m_eventChosen = false;
    std::vector<RangeRow> m_rangeRows;
    std::vector<AnnouncementRow> m_announcementRows;
    std::vector<uint32_t> m_filter;
    // The run the store dropped while it was shown, and the tool windows that were open then.
    uint32_t m_lostRunId = 0;
    bool m_lostWithAnalysis = false;
    bool m_lostWithSequence = false;
};
