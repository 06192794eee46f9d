#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CBasePassing;
class CRun;
class QWidget;

// What the diagnostics data page's rules ask of its window: the four lists, the run caption, the
// "Show All" button and the two tool windows. DataPagePresenter drives it; CDataPage answers it
// with its controls, tests with a recorder. User interface thread.
class IDataPageView {
public:
    // One row of the run's ranges, as shown: its place in the run and its ids, and the texts.
    struct RangeRow {
        size_t index = 0;
        uint32_t first = 0;
        uint32_t last = 0;
        std::string begin;
        std::string end;
        std::string length;
    };
    // One row of the run's announcements, as shown.
    struct AnnouncementRow {
        uint32_t id = 0;
        std::string time;
        std::string text;
        std::string type;
        std::string idText;
    };

    virtual ~IDataPageView() = default;

    // The owner of the page's message boxes and file dialogs; null in tests.
    virtual QWidget* Owner() = 0;

    // The passing list follows the run of the id by itself; kNoRun empties it.
    virtual void ShowPassingsOf(uint32_t runId) = 0;
    virtual void RepaintPassings() = 0;
    virtual void SetTransponderFilter(const std::vector<uint32_t>& transponders) = 0;
    // Writes the shown (filtered) passings as CSV; false when the file could not be written.
    virtual bool ExportPassings(const std::string& path) = 0;

    virtual void FillCompetitors(uint32_t runId) = 0;
    virtual void ClearCompetitors() = 0;
    virtual void AddCompetitors(uint32_t runId) = 0;
    virtual void RemoveCompetitors(uint32_t runId) = 0;
    virtual void RepaintCompetitors() = 0;
    // The competitor of the selected competitor row; 0 when none is selected.
    virtual uint32_t SelectedCompetitor() = 0;
    virtual void ClearCompetitorSelection() = 0;

    virtual void ShowRanges(const std::vector<RangeRow>& rows) = 0;
    virtual void ShowAnnouncements(const std::vector<AnnouncementRow>& rows) = 0;
    // The selected ranges row; -1 when none.
    virtual int SelectedRange() = 0;

    virtual void SetRunCaption(const std::string& caption) = 0;
    virtual void EnableLists(bool enabled) = 0;
    virtual void EnableShowAll(bool enabled) = 0;
    virtual void EnableSwitchToCurrentRun(bool enabled) = 0;

    // The signal analysis window.
    virtual void AnalysisSetRun(CRun* run) = 0;
    virtual void AnalysisReload() = 0;
    virtual void AnalysisAddPassings(const std::vector<const CBasePassing*>& passings) = 0;
    virtual void AnalysisSetStartTime(int64_t time) = 0;
    virtual void AnalysisReset() = 0;
    // Centres the window on the page and shows it, unless it is visible already.
    virtual void ShowAnalysis() = 0;
    virtual bool IsAnalysisShown() = 0;
    // The out-of-sequence window.
    virtual void SequenceSetRun(CRun* run) = 0;
    virtual void SequenceCompute() = 0;
    virtual void SequenceFillCompetitors() = 0;
    virtual void SequenceHide() = 0;
    virtual void ShowSequence() = 0;
    virtual bool IsSequenceShown() = 0;

    // The run properties and range dialogs, modal; EndDialogs cancels the open one.
    virtual void RunRunDialog(uint32_t runId) = 0;
    virtual void RunRangeDialog(uint32_t runId, size_t rangeIndex, bool newRange) = 0;
    virtual void EndDialogs() = 0;
};
