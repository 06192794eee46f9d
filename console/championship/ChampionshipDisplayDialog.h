#pragma once

#include "console/ui/ZelDialog.h"

#include <memory>

class CChampionshipList;
class CRMComm;
class DisplayOptionsForm;

namespace Championship {
class CChampionship;
}

// "Display options": the layout of a championship's standings and its three footer lines, for
// it alone or for every championship. OK checks the whole change first and saves every
// championship it changed; a change refused leaves every championship as it was and the dialog
// open. The rules are DisplayOptionsForm's. User interface thread.
class CChampionshipDisplayDialog : public CZelDialog {
public:
    static constexpr unsigned kTemplateId = 10099;
    static constexpr int kPictureId = 10047;
    static constexpr int kTitleId = 10046;
    static constexpr int kSubtitleId = 10041;
    static constexpr int kLayoutId = 10057;
    static constexpr int kFooter1Id = 10042;
    static constexpr int kFooter2Id = 10043;
    static constexpr int kFooter3Id = 10044;
    static constexpr int kApplyToAllId = 10039;
    static constexpr int kBackId = 10049;
    static constexpr int kPicture = 10125;

    explicit CChampionshipDisplayDialog(QWidget* parent = nullptr);
    ~CChampionshipDisplayDialog() override;

    // Before the modal run; none is owned. The comm is kept for the page's sake only.
    void SetContext(CRMComm* comm, CChampionshipList* list,
                    Championship::CChampionship* championship);

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    static unsigned RegisterTemplate();

    CRMComm* m_comm = nullptr;
    CChampionshipList* m_list = nullptr;
    Championship::CChampionship* m_championship = nullptr;
    std::unique_ptr<DisplayOptionsForm> m_form;
};
