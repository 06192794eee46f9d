#pragma once

#include "console/app/IFactoryDialog.h"
#include "console/championship/PointsCallback.h"
#include "console/ui/ZelDialog.h"

#include <memory>

class CPointSchemesListCtrl;
class CRMComm;

namespace Championship {
class CPointsScheme;
class CPointsSchemeList;
class PointSchemesModel;
}  // namespace Championship

// "Select a point scheme": every points scheme of the server, to maintain them (manage mode, from
// the console's commands) or to choose one (select mode, from the points wizard). New and Edit
// open the scheme editor; Delete deletes a table scheme. The rules are PointSchemesModel's.
// While the schemes are still being fetched the wait cursor shows. User interface thread.
class CPointSchemesDialog : public CZelDialog,
                            public IFactoryDialog,
                            public Championship::CPointsCallback {
public:
    static constexpr unsigned kTemplateId = 16121;
    static constexpr int kListId = 16210;
    static constexpr int kNewId = 16208;
    static constexpr int kEditId = 16204;
    static constexpr int kDeleteId = 16197;

    explicit CPointSchemesDialog(QWidget* parent = nullptr);
    ~CPointSchemesDialog() override;

    // Before the modal run; neither is owned. `selected` is preselected in select mode.
    void SetData(CRMComm* comm, Championship::CPointsSchemeList* list,
                 Championship::CPointsScheme* selected);
    // The list the dialog then owns, as the console's command gives it one of its own.
    void TakeList(std::unique_ptr<Championship::CPointsSchemeList> list);
    void SetManageMode(bool manage);
    // After OK in select mode: the scheme chosen.
    Championship::CPointsScheme* GetSelected() const;

    int DoModal() override;

    void OnPointsSchemesLoaded() override;
    void OnPointsSchemesChanged() override;

    CPointSchemesListCtrl& List() const;
    Championship::PointSchemesModel* Model() const { return m_model.get(); }

protected:
    void OnInitDialog() override;
    void OnOK() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static unsigned RegisterTemplate();
    void FillList();
    void OnNew();
    void OnEdit();
    void OnDelete();
    // Opens the editor on the scheme (null: a new one); on OK its scheme becomes the selection.
    void Edit(Championship::CPointsScheme* scheme);
    void RestoreCursor();

    CRMComm* m_comm = nullptr;
    Championship::CPointsSchemeList* m_list = nullptr;
    std::unique_ptr<Championship::CPointsSchemeList> m_ownedList;
    std::unique_ptr<Championship::PointSchemesModel> m_model;
    Championship::CPointsScheme* m_preselected = nullptr;
    bool m_manage = true;
    bool m_waiting = false;
};
