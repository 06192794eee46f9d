#pragma once

#include "console/ui/ZelDialog.h"
#include "console/ui/ZelTasksControl.h"

#include <cstdint>
#include <memory>

class CChampionshipList;
class CRMComm;
class CUTF8ListCtrl;
class RoundEditor;

namespace Championship {
class CChampionship;
class CRound;
}  // namespace Championship

// "Event Result": a round of a championship as a table of its competitors with their points per
// result, its name and date, and tasks to add, edit and delete competitors (through the
// competitor points editor). Everything is done to a copy of the round; OK stores the copy and
// saves the championship once through the list, Cancel leaves the championship as it was. The
// rules are RoundEditor's. User interface thread.
class CRoundDialog : public CZelDialog {
public:
    static constexpr unsigned kTemplateId = 10108;
    static constexpr int kPictureId = 10181;
    static constexpr int kTitleId = 10180;
    static constexpr int kSubtitleId = 10178;
    static constexpr int kNameId = 10182;
    static constexpr int kDateId = 10176;
    static constexpr int kListCaptionId = 10177;
    static constexpr int kListId = 10183;
    static constexpr int kInformationId = 10179;
    static constexpr int kTasksId = 1000;
    static constexpr int kPicture = 10130;
    static constexpr int kTasksPicture = 10132;
    static constexpr int kTaskImages = 10090;
    static constexpr uint32_t kAddCompetitor = 32000;
    static constexpr uint32_t kEditCompetitor = 32001;
    static constexpr uint32_t kDeleteCompetitor = 32002;

    explicit CRoundDialog(QWidget* parent = nullptr);
    ~CRoundDialog() override;

    // Before the modal run; neither is owned, and the round must be the championship's.
    void SetContext(Championship::CRound* round, Championship::CChampionship* championship);
    // The comm handed to the competitor editor, and the list OK saves through; not owned.
    void SetRecordFacade(CRMComm* comm);
    void SetChampionshipList(CChampionshipList* list);

    CUTF8ListCtrl& List() const;
    CZelTasksControl& Tasks() const { return *m_tasks; }
    bool OnCommand(uint32_t id) override;

    void OnAddCompetitor();
    void OnEditCompetitor();
    void OnDeleteCompetitor();
    void OnListDoubleClick();
    void FillList();

protected:
    void OnInitDialog() override;
    void OnOK() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static unsigned RegisterTemplate();
    // The selected row, -1 for none.
    int SelectedRow() const;
    void OnListItemChanged();
    // Opens the competitor editor on the copy's competitor of the row, or a new one for -1.
    void EditCompetitor(int row);

    Championship::CRound* m_round = nullptr;
    Championship::CChampionship* m_championship = nullptr;
    CRMComm* m_comm = nullptr;
    CChampionshipList* m_list = nullptr;
    std::unique_ptr<RoundEditor> m_editor;
    CZelTasksControl* m_tasks = nullptr;
    CZelTasksControl::ImageList m_taskImages;
};
