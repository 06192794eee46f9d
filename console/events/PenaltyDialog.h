#pragma once

#include "console/app/IFactoryDialog.h"
#include "console/events/PenaltyModel.h"
#include "console/ui/ZelDialog.h"
#include "core/comm/VxViewObserver.h"

#include <cstdint>
#include <memory>

class CRMComm;
class CUTF8Edit;
class CZelDateTimeCtrl;
class QAbstractButton;
class QLabel;

// "Correct the Result": the shared editor of one competitor's result in one run at a time. It
// shows the present total time, laps, best lap and points beside the corrected values the
// operator edits, and stores the differences (and, in a stopped run, a position) as the
// competitor's corrections. Competitors are queued and corrected one after the other with Next.
// Made once by the dialog helper and shown again and again; the queue is empty when it closes.
class CPenaltyDialog : public CZelDialog, public IFactoryDialog, public CVxViewObserver {
public:
    static constexpr unsigned kTemplateId = 15361;
    static constexpr int kPictureId = 15362;
    static constexpr int kTitleId = 15363;
    static constexpr int kSubtitleId = 15364;
    enum ControlId : int {
        kTotalCurrentId = 1001,
        kTotalCorrectedId,
        kTotalDifferenceId,
        kLapsCurrentId,
        kLapsCorrectedId,
        kLapsSpinId,
        kLapsDifferenceId,
        kBestCurrentId,
        kBestCorrectedId,
        kBestDifferenceId,
        kPointsCurrentId,
        kPointsCorrectedId,
        kPointsSpinId,
        kPointsDifferenceId,
        kPositionBoxId,
        kPositionId,
        kPositionSpinId,
        kCommentId,
        kNextId,
    };
    // The stopwatch with its correction sign.
    static constexpr int kPicture = 15365;
    static constexpr int kLapsLimit = 4;
    static constexpr int kPointsLimit = 6;

    explicit CPenaltyDialog(QWidget* parent = nullptr);
    ~CPenaltyDialog() override;

    // Not owned; it outlives the dialog.
    void SetData(CRMComm* comm);

    // IFactoryDialog: the queue and the run are kept between showings.
    int DoModal() override;
    void SetRunId(uint32_t runId) override;
    void AddCompetitorId(uint32_t competitorId) override;

    // What DoModal does around its loop: follows the run's results view and loads the head of
    // the queue; then stops following it and empties the queue.
    void Open();
    void Close();

    // CVxViewObserver
    void OnViewColumnsChanged(CVxView* view) override;
    void OnViewRowsChanged(int32_t kind, CVxView* view) override;
    void OnViewDestroyed(CVxView* view) override;

    PenaltyModel* Model() const { return m_model.get(); }
    CZelDateTimeCtrl& Picker(int id) const;
    CUTF8Edit& Edit(int id) const;
    QLabel& Label(int id) const;
    QAbstractButton& PositionBox() const;
    QAbstractButton& NextButton() const;

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    static unsigned RegisterTemplate();
    void LoadHead();
    void Show(const PenaltyModel::Shown& shown);
    void RefreshDifferences();
    void UpdatePositionControls();
    PenaltyModel::Typed Typed() const;
    // Saves the head of the queue; a refusal is told to the operator. True when saved.
    bool SaveHead();
    void OnNext();

    CRMComm* m_comm = nullptr;
    std::unique_ptr<PenaltyModel> m_model;
    CVxView* m_view = nullptr;
    PenaltyModel::Columns m_columns;
    bool m_showing = false;
};
