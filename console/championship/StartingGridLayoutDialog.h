#pragma once

#include "console/app/IFactoryDialog.h"
#include "console/championship/GridLayoutSettings.h"
#include "console/ui/ZelDialog.h"

class CRMComm;
class CUTF8ComboBox;
class QPushButton;

// Edits how the printed starting grid is laid out (GridLayoutSettings): Ascend and Descend, and
// Left and Right, are pairs of which one is pressed; the row combos offer 1 to 6 competitors;
// the place names are numeric or alphanumeric. OK writes what changed; Cancel writes nothing.
class CStartingGridLayoutDialog : public CZelDialog, public IFactoryDialog {
public:
    static constexpr unsigned kTemplateId = 11153;
    static constexpr int kAscendId = 11306;
    static constexpr int kDescendId = 11307;
    static constexpr int kEvenRowsId = 11308;
    static constexpr int kLeftId = 11309;
    static constexpr int kOddRowsId = 11310;
    static constexpr int kRightId = 11311;
    static constexpr int kPositionsId = 11312;

    // The comm is not owned.
    explicit CStartingGridLayoutDialog(CRMComm* comm, QWidget* parent = nullptr);

    int DoModal() override { return CZelDialog::DoModal(); }

    QPushButton& Button(int id) const;
    CUTF8ComboBox& Combo(int id) const;
    // The settings as the controls show them.
    GridLayoutSettings Shown() const;

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    static unsigned RegisterTemplate();
    void Show(const GridLayoutSettings& settings);

    CRMComm* m_comm;
};
