#pragma once

#include "console/ui/ZelDialog.h"

#include <memory>

class CPointsEditListCtrl;
class CRMComm;

namespace Championship {
class CPointsScheme;
class CPointsSchemeList;
class PointsEditModel;
}  // namespace Championship

// "Edit the point scheme": the name, the points of each position and the rules for DNS, DNF, DQ
// and not classified competitors of one scheme, or of a new one. OK saves through the scheme
// list and closes; a refused name keeps the dialog open. The rules are PointsEditModel's. User
// interface thread.
class CPointsEditDialog : public CZelDialog {
public:
    static constexpr unsigned kTemplateId = 16118;
    static constexpr int kNameId = 16205;
    static constexpr int kListId = 16209;
    // Combo box and fixed-points box of DNS, DNF, DQ and not classified, in that order.
    static constexpr int kRuleIds[] = {16200, 16198, 16202, 16206};
    static constexpr int kFixedIds[] = {16201, 16199, 16203, 16207};

    explicit CPointsEditDialog(QWidget* parent = nullptr);
    ~CPointsEditDialog() override;

    // Before the modal run; neither is owned.
    void SetData(CRMComm* comm, Championship::CPointsSchemeList* list);
    // The scheme to edit; null (the default) for a new one.
    void SetScheme(Championship::CPointsScheme* scheme) { m_scheme = scheme; }
    // After OK: the scheme edited or created.
    Championship::CPointsScheme* GetScheme() const { return m_scheme; }

    CPointsEditListCtrl& List() const;
    Championship::PointsEditModel* Model() const { return m_model.get(); }

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    static unsigned RegisterTemplate();
    void OnRuleChanged(size_t rule);

    CRMComm* m_comm = nullptr;
    Championship::CPointsSchemeList* m_list = nullptr;
    Championship::CPointsScheme* m_scheme = nullptr;
    std::unique_ptr<Championship::PointsEditModel> m_model;
};
