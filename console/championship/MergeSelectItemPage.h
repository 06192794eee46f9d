#pragma once

#include "console/ui/ZelWizardPageCallback.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/MergeRowsObserver.h"

#include <QTimer>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CMergeSourceListCtrl;
class CRMComm;
class CRMTreeCtrl;
class CUTF8ComboBox;
class CUTF8Edit;
class QCheckBox;
class QTreeWidget;

namespace Championship {
class CMergeDefinition;
}

// The full merge form's results: the runs and merges of an event added to the merge, and each
// result's filter (points, position, class or qualified), for the selected result or, with same
// filter, for all. It keeps the merges and runs it takes classes from loaded while it is shown.
class CMergeSelectItemPage : public CZelWizardPageCallback,
                             public CMergeRowsObserver,
                             public CCompetitorsObserver {
public:
    static constexpr unsigned kTemplateId = 16116;
    static constexpr int kEventId = 16164;
    static constexpr int kTreeLabelId = 16179;
    static constexpr int kTreeId = 16165;
    static constexpr int kAddId = 16153;
    static constexpr int kRemoveId = 16175;
    static constexpr int kListLabelId = 16181;
    static constexpr int kListId = 16177;
    static constexpr int kFilterId = 16167;
    static constexpr int kMinimumLabelId = 16185;
    static constexpr int kMinimumId = 16182;
    static constexpr int kMinimumUpDownId = 16184;
    static constexpr int kMaximumLabelId = 16163;
    static constexpr int kMaximumId = 16161;
    static constexpr int kMaximumUpDownId = 16162;
    static constexpr int kClassLabelId = 16180;
    static constexpr int kClassTreeId = 16158;
    static constexpr int kSameFilterId = 16178;
    static constexpr int kClassRetryMs = 1000;

    // Neither is owned; both outlive the page.
    CMergeSelectItemPage(CRMComm* comm, Championship::CMergeDefinition* definition,
                         QWidget* parent = nullptr);
    ~CMergeSelectItemPage() override;

    CUTF8ComboBox& Combo(int id) const;
    CRMTreeCtrl& Tree() const;
    CMergeSourceListCtrl& List() const;
    CUTF8Edit& Edit(int id) const;
    QCheckBox& SameFilter() const;
    QTreeWidget& ClassTree() const;
    // The class tree's names and whether they are checked.
    std::vector<std::string> ClassNames(bool checkedOnly) const;
    void CheckClass(const std::string& name, bool checked);
    bool IsClassRetryActive() const { return m_classRetry.isActive(); }

    // The operator's actions.
    void OnAdd();
    void OnRemove();
    void OnSameFilterClicked();
    void ChooseEvent(int line);
    void ChooseFilter(int index);

    // IWizardPage
    void ActivatePage(bool current) override;
    bool CanGoBack() override { return true; }
    bool CanGoNext() override;
    bool CanCancel() override { return true; }
    std::string GetTitle() override;
    std::string GetSubtitle() override;

    void OnMergeRowsChanged(int32_t kind, CMergeRowsSubject* subject,
                            int64_t requestNumber) override;
    void OnCompetitorsChanged(int32_t kind, CCompetitorsSubject* subject,
                              int64_t requestNumber) override;

protected:
    void OnInitDialog() override;

private:
    static unsigned RegisterTemplate();
    void FillEvents();
    // The result of the selected row, else with same filter the first one.
    void UpdateCurrent();
    // The current result's index among the definition's results.
    std::optional<size_t> CurrentIndex() const;
    void StoreFilters(bool kindOnly);
    void ShowFilterControls();
    void ShowBounds(bool shown, const char* minimumKey, const char* maximumKey);
    // Rebuilds the class tree from the group and the filter's targets.
    void RebuildClassTree();
    void SelectRow(int row);

    CRMComm* m_comm;
    Championship::CMergeDefinition* m_definition;
    bool m_filled = false;
    // Set while the page fills its controls, so that filling stores nothing.
    bool m_filling = false;
    bool m_rebuilding = false;
    std::optional<uint32_t> m_current;
    QTimer m_classRetry;
};
