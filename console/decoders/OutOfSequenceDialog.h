#pragma once

#include "console/decoders/OutOfSequence.h"
#include "console/ui/ZelDialog.h"

#include <cstdint>

class CCellSourceListCtrl;
class CRMComm;
class CRun;
class CUTF8ComboBox;
class QCheckBox;
class QLabel;
class QRadioButton;

// "Out-of-sequence overview": the pairs of passings of the shown run whose time of day runs
// backwards, per timeline or per competitor, with the count, average and maximum. Modeless:
// Close, Enter and Escape hide it. The rules are OutOfSequence's; the rows hold copies of their
// passings. User interface thread.
class COutOfSequenceDialog : public CZelDialog {
public:
    static constexpr unsigned kTemplateId = 10668;
    static constexpr int kTimelineRadioId = 10669;
    static constexpr int kCompetitorRadioId = 10670;
    static constexpr int kTimelineComboId = 10671;
    static constexpr int kCompetitorComboId = 10672;
    static constexpr int kSkipSmallId = 10673;
    static constexpr int kListId = 10674;
    static constexpr int kSummaryId = 10675;
    static constexpr int kTitleId = 10666;

    explicit COutOfSequenceDialog(QWidget* parent = nullptr);

    // Not owned.
    void SetComm(CRMComm* comm) { m_comm = comm; }
    // Hides the window; with a run, its track's timelines and the pairs. Null for none.
    void SetRun(CRun* run);
    // The run's competitors changed.
    void FillCompetitors();
    void FillTimelines();
    // The run's passings were replaced, or a control changed.
    void Compute();

    const OutOfSequence::Result& Result() const { return m_result; }
    CCellSourceListCtrl& List() const;
    CUTF8ComboBox& TimelineCombo() const;
    CUTF8ComboBox& CompetitorCombo() const;
    QRadioButton& TimelineRadio() const;
    QRadioButton& CompetitorRadio() const;
    QCheckBox& SkipSmall() const;
    QLabel& Summary() const;

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    static unsigned RegisterTemplate();
    CRun* Run() const;
    void OnComparison(bool perTimeline);
    void OnTimelineChange();
    void OnCompetitorChange();

    CRMComm* m_comm = nullptr;
    uint32_t m_runId = 0;
    OutOfSequence::Filter m_filter;
    OutOfSequence::Result m_result;
};
