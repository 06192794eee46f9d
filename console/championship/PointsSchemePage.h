#pragma once

#include "console/championship/PointsAssignmentRows.h"
#include "console/championship/PointsCallback.h"
#include "console/ui/ZelWizardPageCallback.h"
#include "platform/ui/ZImageList.h"

#include <memory>
#include <string>

class CPointsAssignmentListCtrl;
class CRMComm;
class CVxLogWriter;
class CWFComm;
class QAbstractButton;

namespace Championship {
class CPoints;
class CPointsScheme;
class CPointsSchemeList;
}  // namespace Championship

// The points wizard's first page: which scheme goes to which classes, one for all or one per
// class (or per group of combined classes), and for a run whether the server keeps its points
// current. The server's schemes are fetched when the page is made, and the stored assignment of
// the run or merge (else of the first run of its group) is shown once they are there. Leaving
// the page hands the assignment to the calculation.
class CPointsSchemePage : public CZelWizardPageCallback, public Championship::CPointsCallback {
public:
    static constexpr unsigned kTemplateId = 16122;
    enum ControlId : int { kListId = 16213, kCombineId = 16215, kLivePointsId = 12109 };
    static constexpr int kClassImages = 10088;

    // Nothing is owned; `log` writes the lines of the scheme list and of a stored assignment
    // that does not read.
    CPointsSchemePage(CWFComm* files, CRMComm* comm, CVxLogWriter* log,
                      Championship::CPoints& points, QWidget* parent = nullptr);
    ~CPointsSchemePage() override;

    CPointsAssignmentListCtrl& List() const;
    QAbstractButton& CombineButton() const;
    QAbstractButton& LivePointsBox() const;
    Championship::PointsAssignmentRows& Rows() { return m_rows; }
    Championship::CPointsSchemeList* SchemeList() const { return m_schemes.get(); }

    // A row's scheme as chosen for it, with the rule that one scheme for all and schemes per
    // class exclude each other.
    void AssignScheme(size_t row, Championship::CPointsScheme* scheme);
    // A click on a row: the scheme dialog chooses the row's scheme.
    void OnClickList();
    // Asks, then combines the selected classes into one row.
    void OnCombineClasses();

    void OnPointsSchemesLoaded() override;

    void ActivatePage(bool /*current*/) override {}
    bool OnLeavePage() override;
    bool CanGoBack() override { return true; }
    bool CanGoNext() override { return m_rows.HasAnyScheme(); }
    bool CanCancel() override { return true; }
    std::string GetTitle() override;
    std::string GetSubtitle() override;

private:
    static unsigned RegisterTemplate();
    void FillClasses();
    void ApplyStoredAssignment();
    void RefreshSchemeTexts();
    void UpdateCombineButton();
    void RestoreCursor();

    CWFComm* m_files;
    CRMComm* m_comm;
    CVxLogWriter* m_log;
    Championship::CPoints& m_points;
    std::unique_ptr<Championship::CPointsSchemeList> m_schemes;
    Championship::PointsAssignmentRows m_rows;
    ZImageList m_images{16, 16};
    bool m_waiting = false;
};
