#pragma once

#include "console/controls/RMListCtrl.h"

#include <cstdint>
#include <functional>
#include <string>

// The lap-time export: a hidden list of the server's lap-time view of one run, which chooses the
// lap columns when the view's columns come and writes every lap, under a caption line per
// competitor, once the view's rows are complete. The first cell of a view row is the id of the
// lap's competitor. User interface thread.
class CExportLaptimes : public CRMListCtrl {
public:
    enum class State { kIdle, kWaiting, kWritten, kNotWritten, kRunMissing };
    static constexpr const char* kViewName = "lgView_LapTimes";
    static constexpr COLORREF kOddRowBackground = 0xE6E6E6;
    static constexpr COLORREF kEvenRowBackground = 0xFFFFFF;

    explicit CExportLaptimes(QWidget* parent = nullptr);

    void SetRunId(uint32_t runId) { m_runId = runId; }
    uint32_t GetRunId() const { return m_runId; }
    void SetFileName(const std::string& fileName) { m_fileName = fileName; }
    const std::string& GetFileName() const { return m_fileName; }
    void SetSectionTimes(bool show) { m_sectionTimes = show; }
    void SetTransponderInfo(bool show) { m_transponderInfo = show; }
    // Told once per opened view when its file is written, could not be written, or its run is
    // gone.
    void SetDoneHandler(std::function<void(State)> handler) { m_onDone = std::move(handler); }

    // Opens the run's lap-time view, closing one opened before (after a failed write the
    // operator may choose another file); the file is written when its rows have come.
    bool Open();
    State GetState() const { return m_state; }
    // The file is written: Finish may end the wizard.
    bool IsWritten() const { return m_state == State::kWritten; }

    void OnViewColumnsChanged(CVxView* view) override;
    void OnViewRowsChanged(int32_t kind, CVxView* view) override;
    // "<number> - <name> - <class>" of the row's competitor; empty without one.
    std::string GetRowCaption(int row) const override;
    // Grey and white rows; cells the server marks 3, 4 or 11 in their colour with white text.
    int GetItemColors(ZListCustomDraw& draw) const override;

private:
    void Finish(State state);

    std::string m_fileName;
    uint32_t m_runId = 0;
    bool m_sectionTimes = true;
    bool m_transponderInfo = false;
    State m_state = State::kIdle;
    std::function<void(State)> m_onDone;
};
