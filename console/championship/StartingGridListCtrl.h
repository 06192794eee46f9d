#pragma once

#include "console/ui/ZelListCtrl.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CRMComm;
class QLineEdit;

namespace Championship {
class CStartingGridModel;
}

// The grid of the starting-grid editor: one row per start position, empty places as empty rows,
// the comment and start position columns in blue. A competitor is dragged with the mouse onto
// another row, whose place it takes; an empty place is not dragged. The comment column is edited
// in place. The rows are asked of the grid model as they are drawn; the commands act on the
// selected row and change nothing without one. User interface thread.
class CStartingGridListCtrl : public CZelListCtrl {
public:
    // The commands of the grid's context menu.
    static constexpr uint32_t kInsertEmptyPlace = 34010;
    static constexpr uint32_t kDeleteEmptyPlace = 34011;
    static constexpr uint32_t kSendToBack = 34009;
    static constexpr uint32_t kEditComment = 34012;
    static constexpr uint32_t kDeleteSelectedCompetitor = 34013;
    // Columns 0 (comment) and 1 (start position) are drawn in this colour.
    static constexpr COLORREF kPositionColor = 0xD99117;

    explicit CStartingGridListCtrl(QWidget* parent = nullptr);
    ~CStartingGridListCtrl() override;

    // The run whose grid is shown; not owned. Creates the five columns.
    void SetData(CRMComm* comm, uint32_t runId);
    // Null before SetData.
    Championship::CStartingGridModel* Model() const { return m_model.get(); }

    void LoadGrid();
    // Writes what changed; false when nothing was written.
    bool SaveGrid();
    void InsertEmptyPlace();
    void DeleteEmptyPlace();
    // Asks first; removes a competitor, never an empty place.
    void DeleteSelectedCompetitor();
    void SendToBack();
    void Invert(int32_t count);
    // Opens the comment cell of the selected competitor for typing.
    void EditComment();
    // The comment of the competitor at the row; a text with a line break is refused with a
    // message. False when refused or the row is no competitor.
    bool SetComment(int row, const std::string& text);
    // The comment editor while it is open, else null.
    QLineEdit* GetCommentEditor() const { return m_commentEditor; }

    // The selected row, -1 for none.
    int GetSelectedRow() const;
    int GetDragSource() const { return m_dragSource; }
    const std::string& GetDragLabel() const { return m_dragLabel; }

    bool FillItem(ZListItem& item) const override;
    int GetItemColors(ZListCustomDraw& draw) const override;
    bool CanStartDrag(int row) override;
    bool TakesDrag(QWidget* source) const override;
    void OnDragEnd(QWidget* source) override;

    // Called after every change of the grid made in the list itself (drag, comment), so that
    // the owner can follow.
    void SetChangeHandler(std::function<void()> handler) { m_changed = std::move(handler); }
    // Runs the command chosen in the context menu; without one the list runs it itself.
    void SetCommandHandler(std::function<void(uint32_t)> handler) {
        m_command = std::move(handler);
    }
    bool OnCommand(uint32_t id) override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Sets the row count after a change of the grid's length and redraws.
    void Refresh();
    void EndCommentEdit(bool keep);
    void Changed();

    std::unique_ptr<Championship::CStartingGridModel> m_model;
    int m_dragSource = -1;
    QLineEdit* m_commentEditor = nullptr;
    int m_commentRow = -1;
    std::function<void()> m_changed;
    std::function<void(uint32_t)> m_command;
};
