#pragma once

#include "console/ui/ZelListCtrl.h"

#include <functional>

class QLineEdit;

namespace Championship {
class PointsEditModel;
}

// The points of a scheme by position, the position shown first. A click on a row edits its
// points (at most five characters); Return keeps what was typed and, when the editor's rules
// accept it, the next row's edit starts 10 ms later, so that the points of consecutive
// positions are typed one after the other. Delete removes the selected row.
class CPointsEditListCtrl : public CZelListCtrl {
public:
    static constexpr uint32_t kEditNextTimer = 51966;
    static constexpr unsigned kEditNextDelayMs = 10;

    explicit CPointsEditListCtrl(QWidget* parent = nullptr);

    // Not owned; null shows nothing and edits nothing.
    void SetModel(Championship::PointsEditModel* model) { m_model = model; }
    void Refresh();
    // Starts the edit of the row's points; nothing for a row the list does not have.
    void EditRow(int row);
    bool IsEditing() const { return m_editor != nullptr; }
    QLineEdit* Editor() const { return m_editor; }

    bool FillItem(ZListItem& item) const override;

protected:
    void OnTimer(uint32_t id) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void EndEdit(bool keep);

    Championship::PointsEditModel* m_model = nullptr;
    QLineEdit* m_editor = nullptr;
    int m_editRow = -1;
    int m_nextRow = -1;
};
