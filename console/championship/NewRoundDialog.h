#pragma once

#include "console/championship/NewRoundModel.h"
#include "console/ui/ZelDialog.h"

#include <cstdint>
#include <memory>

class CChampionshipList;
class CDialogLib;
class CRMComm;
class CRMTreeCtrl;
class CUTF8ComboBoxEx;
class CUTF8ListCtrl;

namespace Championship {
class CChampionship;
}

// "Add a new Event Result": a round for a championship from the points of a run or merge, from a
// points file or entered by hand, restricted to the chosen classes. Next walks the pages; a
// document without results is refused with "no results found" and the dialog stays on its page.
// Ending with OK saves the championship with its new round once through the list; Cancel removes
// the round. The rules are NewRoundModel's. User interface thread.
class CNewRoundDialog : public CZelDialog {
public:
    static constexpr unsigned kTemplateId = 10104;
    static constexpr int kPictureId = 10156;
    static constexpr int kTitleId = 10155;
    static constexpr int kSubtitleId = 10150;
    static constexpr int kResultRadioId = 10154;
    static constexpr int kResultTextId = 10161;
    static constexpr int kFileRadioId = 10153;
    static constexpr int kFileTextId = 10151;
    static constexpr int kManualRadioId = 10157;
    static constexpr int kHeadingId = 10162;
    static constexpr int kEventListId = 10148;
    static constexpr int kTreeId = 10149;
    static constexpr int kPathId = 10152;
    static constexpr int kBrowseId = 10146;
    static constexpr int kNameId = 10158;
    static constexpr int kClassListId = 10147;
    static constexpr int kBackId = 10160;
    static constexpr int kNextId = 10159;
    static constexpr int kPicture = 10112;
    static constexpr int kTreeImages = 10096;

    explicit CNewRoundDialog(QWidget* parent = nullptr);
    ~CNewRoundDialog() override;

    // Before the modal run; neither is owned.
    void SetContext(CRMComm* comm, Championship::CChampionship* championship);
    void SetInitialEvent(uint32_t eventId) { m_initialEvent = eventId; }
    // The list OK saves through; not owned.
    void SetChampionshipList(CChampionshipList* list) { m_list = list; }
    // Where the points of a run or merge come from; without one that way is offered disabled.
    void SetPointsExport(NewRoundModel::PointsExport pointsExport);
    // The points export wizard of the console's dialogs, or none while that wizard is not built.
    static NewRoundModel::PointsExport PointsExportOf(CDialogLib* dialogs);

    NewRoundModel* Model() const { return m_model.get(); }
    CUTF8ListCtrl& ClassList() const;
    void OnNext();
    void OnBack();
    void OnBrowse();
    void ShowPage(int page);

protected:
    void OnInitDialog() override;
    // Enter does not end the dialog: only Next does.
    void OnOK() override;
    void OnCancel() override;

private:
    static unsigned RegisterTemplate();
    void FillEventList();
    void OnEventSelected();
    void FillClassList();
    // The widgets' choices into the model.
    void TakeInputs();
    void Finish();

    CRMComm* m_comm = nullptr;
    Championship::CChampionship* m_championship = nullptr;
    CChampionshipList* m_list = nullptr;
    uint32_t m_initialEvent = 0xFFFFFFFF;
    NewRoundModel::PointsExport m_pointsExport;
    std::unique_ptr<NewRoundModel> m_model;
};
