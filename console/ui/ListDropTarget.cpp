/*
 * Tracks the row for the drop apart from the highlighted one; the highlight changes only in
 * Highlight, which reports what the list has to repaint.
 */
#include "console/ui/ListDropTarget.h"

ListDropTarget::Change ListDropTarget::Over(bool taken, int row) {
    if (!taken) {
        return Forget();
    }
    m_dropRow = row;
    return Highlight(row);
}

ListDropTarget::Change ListDropTarget::ClearHighlight() {
    return Highlight(-1);
}

ListDropTarget::Change ListDropTarget::Forget() {
    m_dropRow = -1;
    return Highlight(-1);
}

ListDropTarget::Change ListDropTarget::Highlight(int row) {
    // Built before the assignment, which overwrites the old row.
    const Change change{m_highlight, row != m_highlight};
    m_highlight = row;
    return change;
}
