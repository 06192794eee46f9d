#pragma once

#include "console/app/FrameLibraryPage.h"
#include "console/decoders/DataPagePresenter.h"
#include "console/decoders/IDataPageView.h"
#include "console/ui/ZelTasksControl.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CAnalyzeDialog;
class CBaseModule;
class CCellSourceListCtrl;
class CCompetitorListCtrl;
class COutOfSequenceDialog;
class CPassingListCtrl;
class CRMComm;
class CRMEventComboBox;
class CRMRunComboBox;
class CUTF8Button;
class CZelDialog;
class QLabel;

// The diagnostics console's page: an event and one of its runs, and the run's raw data as the
// console mirrors it (competitors, ranges, announcements, every passing), with the tasks that
// export the shown passings as CSV and open the signal analysis and out-of-sequence windows.
// The ranges list's menu offers the range and run commands. The rules are DataPagePresenter's.
// User interface thread.
class CDataPage : public CFrameLibraryPage, private IDataPageView {
public:
    static constexpr unsigned kTemplate = 10547;
    static constexpr COLORREF kAccentStyle = 0x10000406;
    static constexpr int kLargeImage = 10555;
    static constexpr int kTabImage = 10553;
    static constexpr int kTaskImages = 10552;
    static constexpr int kEventComboId = 10659;
    static constexpr int kEventLabelId = 10677;
    static constexpr int kRunComboId = 10658;
    static constexpr int kRunLabelId = 10656;
    static constexpr int kSwitchRunId = 10608;
    static constexpr int kCompetitorListId = 10588;
    static constexpr int kShowAllId = 10650;
    static constexpr int kRangesListId = 10591;
    static constexpr int kAnnouncementsListId = 10593;
    static constexpr int kPassingListId = 10595;
    static constexpr int kTasksId = 1001;

    // The page's template: its controls are made in code, the template gives its size.
    static unsigned RegisterTemplate();

    // The page of the diagnostics console; the frame owns it. Neither is owned.
    static std::unique_ptr<CDataPage> Create(CBaseModule* module, CRMComm* comm);
    CDataPage(CBaseModule* module, CRMComm* comm);
    ~CDataPage() override;

    // IFrameLibraryPage
    int GetTemplateId() const override { return static_cast<int>(kTemplate); }
    COLORREF GetAccentColor() override { return kAccentStyle; }
    int GetLargeImageId() override { return kLargeImage; }
    int GetTabImageId() override { return kTabImage; }
    std::string GetCaption() override;
    void OnAttached() override;
    void OnDisconnected() override;
    void OnActiveRunChanged(CBaseRun* run) override;
    void OnEventSelected(CBaseEvent* event) override;

    // ZWnd: the tasks and the ranges menu.
    bool OnCommand(uint32_t id) override;

    // The operator chose the entry of the event combo, or of the run combo.
    void OnEventComboChanged(int index);
    void OnRunComboChanged(int index);
    void OnCompetitorClick();
    void OnPassingClick();
    // The menu of the ranges list at the screen point.
    void ShowRangesMenu(ZPoint point);

    DataPagePresenter& Presenter() { return m_presenter; }
    CRMEventComboBox& EventCombo() const { return *m_events; }
    CRMRunComboBox& RunCombo() const { return *m_runs; }
    QLabel& RunLabel() const { return *m_runLabel; }
    CCompetitorListCtrl& Competitors() const { return *m_competitors; }
    CPassingListCtrl& Passings() const { return *m_passings; }
    CCellSourceListCtrl& Ranges() const { return *m_ranges; }
    CCellSourceListCtrl& Announcements() const { return *m_announcements; }
    CUTF8Button& ShowAllButton() const { return *m_showAll; }
    CUTF8Button& SwitchRunButton() const { return *m_switchRun; }
    CZelTasksControl& Tasks() const { return *m_tasks; }
    CAnalyzeDialog& AnalysisWindow() const { return *m_analysis; }
    COutOfSequenceDialog& SequenceWindow() const { return *m_sequence; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void Layout();

    // IDataPageView
    QWidget* Owner() override { return this; }
    void ShowPassingsOf(uint32_t runId) override;
    void RepaintPassings() override;
    void SetTransponderFilter(const std::vector<uint32_t>& transponders) override;
    bool ExportPassings(const std::string& path) override;
    void FillCompetitors(uint32_t runId) override;
    void ClearCompetitors() override;
    void AddCompetitors(uint32_t runId) override;
    void RemoveCompetitors(uint32_t runId) override;
    void RepaintCompetitors() override;
    uint32_t SelectedCompetitor() override;
    void ClearCompetitorSelection() override;
    void ShowRanges(const std::vector<RangeRow>& rows) override;
    void ShowAnnouncements(const std::vector<AnnouncementRow>& rows) override;
    int SelectedRange() override;
    void SetRunCaption(const std::string& caption) override;
    void EnableLists(bool enabled) override;
    void EnableShowAll(bool enabled) override;
    void EnableSwitchToCurrentRun(bool enabled) override;
    void AnalysisSetRun(CRun* run) override;
    void AnalysisReload() override;
    void AnalysisAddPassings(const std::vector<const CBasePassing*>& passings) override;
    void AnalysisSetStartTime(int64_t time) override;
    void AnalysisReset() override;
    void ShowAnalysis() override;
    bool IsAnalysisShown() override;
    void SequenceSetRun(CRun* run) override;
    void SequenceCompute() override;
    void SequenceFillCompetitors() override;
    void SequenceHide() override;
    void ShowSequence() override;
    bool IsSequenceShown() override;
    void RunRunDialog(uint32_t runId) override;
    void RunRangeDialog(uint32_t runId, size_t rangeIndex, bool newRange) override;
    void EndDialogs() override;

    CRMComm* m_comm;
    QLabel* m_eventLabel = nullptr;
    CRMEventComboBox* m_events = nullptr;
    QLabel* m_runLabel = nullptr;
    CRMRunComboBox* m_runs = nullptr;
    CUTF8Button* m_switchRun = nullptr;
    QLabel* m_competitorsLabel = nullptr;
    CCompetitorListCtrl* m_competitors = nullptr;
    CUTF8Button* m_showAll = nullptr;
    QLabel* m_rangesLabel = nullptr;
    CCellSourceListCtrl* m_ranges = nullptr;
    QLabel* m_announcementsLabel = nullptr;
    CCellSourceListCtrl* m_announcements = nullptr;
    QLabel* m_passingsLabel = nullptr;
    CPassingListCtrl* m_passings = nullptr;
    CZelTasksControl* m_tasks = nullptr;
    CZelTasksControl::ImageList m_taskImages;
    CAnalyzeDialog* m_analysis = nullptr;
    COutOfSequenceDialog* m_sequence = nullptr;
    // The modal run or range dialog while it runs.
    CZelDialog* m_openDialog = nullptr;
    std::vector<RangeRow> m_rangeRows;
    std::vector<AnnouncementRow> m_announcementRows;
    // Last: it detaches from the run before the lists go.
    DataPagePresenter m_presenter;
};
