#pragma once

#include "console/ui/ZelDialog.h"

#include <memory>

class CChampionshipList;
class CRMComm;
class CUTF8ComboBox;
class CUTF8Edit;
class ChampionshipDetailsForm;

namespace Championship {
class CChampionship;
}

// "Championship Details": the name, season, sort, tie rule, counted results and identifier of a
// championship, or of a new one. OK stores and saves it through the championship list (a new
// one is made by the list and is the dialog's championship afterwards); Cancel changes and makes
// nothing. The rules are ChampionshipDetailsForm's. User interface thread.
class CChampionshipDetailsDialog : public CZelDialog {
public:
    static constexpr unsigned kTemplateId = 10097;
    static constexpr int kPictureId = 10047;
    static constexpr int kTitleId = 10046;
    static constexpr int kSubtitleId = 10041;
    static constexpr int kBackId = 10049;
    static constexpr int kNameId = 10048;
    static constexpr int kSeasonId = 10050;
    static constexpr int kSortId = 10051;
    static constexpr int kTieId = 10052;
    static constexpr int kValidId = 10053;
    static constexpr int kCountId = 10054;
    static constexpr int kCountSpinId = 10055;
    static constexpr int kCountLabelId = 10056;
    static constexpr int kIdentifierId = 10040;
    static constexpr int kLayoutId = 10057;
    static constexpr int kEditPicture = 10119;
    static constexpr int kNewPicture = 10120;

    explicit CChampionshipDetailsDialog(QWidget* parent = nullptr);
    ~CChampionshipDetailsDialog() override;

    // Before the modal run; the championship is null for a new one. None is owned.
    void SetContext(CRMComm* comm, CChampionshipList* list,
                    Championship::CChampionship* championship);
    // After OK: the championship stored, the new one included.
    Championship::CChampionship* GetChampionship() const { return m_championship; }

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    static unsigned RegisterTemplate();
    CUTF8ComboBox& Combo(int id) const;
    CUTF8Edit& Edit(int id) const;
    void OnValidResultsChanged();

    CRMComm* m_comm = nullptr;
    CChampionshipList* m_list = nullptr;
    Championship::CChampionship* m_championship = nullptr;
    std::unique_ptr<ChampionshipDetailsForm> m_form;
};
