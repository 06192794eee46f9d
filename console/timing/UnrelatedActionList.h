#pragma once

#include "console/ui/ZelListBox.h"

class CUTF8Edit;

// The unrelated-transponder dialog's four decisions, one drawn line each, with the number edit of
// quick creation inside the box, at the right of the lines. User interface thread.
class CUnrelatedActionList : public CZelListBox {
public:
    static constexpr int kNumberEditId = 14707;

    explicit CUnrelatedActionList(QWidget* parent = nullptr);

    // The four lines (they stand in key order) and the number edit, limited to the number's
    // length.
    void InitActions();
    // Null before InitActions.
    CUTF8Edit* GetNumberEdit() const { return m_number; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceNumberEdit();

    CUTF8Edit* m_number = nullptr;
};
