#pragma once

#include "console/ui/ZelDialog.h"

#include <cstdint>

class CChampionshipCheckList;
class CChampionshipList;
class CRMComm;
class QRadioButton;

namespace Championship {
class CChampionship;
}

// "Print Championship Standings": the operator ticks the championships to print and chooses the
// layout (points per event, per run, or both) and the orientation; Print recalculates the ticked
// championships and prints them through the standings report builder. The orientation is
// remembered in the profile (section "championship", key "landscape"), also when cancelled.
// User interface thread.
class CPrintChampionshipDialog : public CZelDialog {
public:
    static constexpr unsigned kTemplateId = 10105;
    static constexpr int kListId = 10163;
    static constexpr int kEventTotalsId = 10164;
    static constexpr int kRunTotalsId = 10171;
    static constexpr int kEventRunTotalsId = 10165;
    static constexpr int kPortraitId = 10170;
    static constexpr int kLandscapeId = 10168;
    static constexpr int kTitleId = 10167;
    static constexpr int kSubtitleId = 10166;
    static constexpr int kIconId = 10169;
    static constexpr int kBandId = 10172;
    static constexpr int kIconPicture = 10135;

    explicit CPrintChampionshipDialog(QWidget* parent = nullptr);

    // Before DoModal. The comm is kept for the page's sake; the list is the caller's.
    void SetContext(CRMComm* comm, CChampionshipList* list);
    // The championship ticked at first (the page's shown one); may be null.
    void SetChampionship(Championship::CChampionship* championship);

    CChampionshipCheckList& List() const;
    QRadioButton& Radio(int id) const;
    // The layout code of the ticked radio; the builder's kLayoutNone when none is ticked.
    int32_t GetLayoutCode() const;

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    static unsigned RegisterTemplate();
    void StoreOrientation();

    CRMComm* m_comm = nullptr;
    CChampionshipList* m_list = nullptr;
    Championship::CChampionship* m_championship = nullptr;
};
