#pragma once

#include "console/ui/ZelDialog.h"

#include <memory>

class CRMComm;
class CUTF8Edit;
class CompetitorPointsEditor;

namespace Championship {
class CRound;
class CRoundCompetitor;
}  // namespace Championship

// "Edit the Competitor Result": one competitor of a round (number, class, names, and points and
// place in the round's first six results), paged with Previous and Next, or a new competitor.
// What is typed reaches the round only with OK; Cancel keeps nothing, pages left with Next or
// Previous included. The caller makes it on its stack, gives it the comm and the round, runs it
// and refreshes its own list afterwards. The rules are CompetitorPointsEditor's.
// User interface thread.
class CUTF8EditResultDialog : public CZelDialog {
public:
    static constexpr unsigned kTemplateId = 10102;
    static constexpr int kPictureId = 10047;
    static constexpr int kTitleId = 10061;
    static constexpr int kSubtitleId = 10087;
    static constexpr int kCompetitorHeadingId = 10059;
    static constexpr int kNumberId = 10064;
    static constexpr int kClassId = 10058;
    static constexpr int kFirstNameId = 10060;
    static constexpr int kLastNameId = 10062;
    static constexpr int kResultHeadingId = 10086;
    static constexpr int kPointsHeadingId = 10077;
    static constexpr int kPositionHeadingId = 10084;
    static constexpr int kPreviousId = 10085;
    static constexpr int kNextId = 10063;
    // Row i (0 to 5): label 10066 + 2i, points 10065 + 2i, place 10078 + i.
    static constexpr int kFirstLabelId = 10066;
    static constexpr int kFirstPointsId = 10065;
    static constexpr int kFirstPositionId = 10078;
    static constexpr int kShownPicture = 10122;
    static constexpr int kNewPicture = 10123;

    explicit CUTF8EditResultDialog(QWidget* parent = nullptr);
    ~CUTF8EditResultDialog() override;

    // The comm whose competitor database gives the class names; not owned, may be null.
    void SetOption(CRMComm* comm);
    // The round and its competitor to show; null adds a new competitor. Neither is owned.
    void SetData(Championship::CRound* round, Championship::CRoundCompetitor* competitor);

    void OnNext();
    void OnPrevious();

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    static unsigned RegisterTemplate();
    CUTF8Edit& Edit(int id) const;
    void ShowCompetitor();
    // The texts of the controls into the editor's page.
    void TakeTexts();

    CRMComm* m_comm = nullptr;
    Championship::CRound* m_round = nullptr;
    Championship::CRoundCompetitor* m_competitor = nullptr;
    std::unique_ptr<CompetitorPointsEditor> m_editor;
};
