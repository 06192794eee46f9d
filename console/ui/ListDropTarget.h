#pragma once

// Where a drag over one of the console's lists would drop. Each list says which drags it takes;
// one it takes highlights the row under the mouse and keeps it for the drop, one it refuses
// highlights nothing and keeps nothing, so that no list shows a place to drop what it will not
// take. The drag source takes the highlight away before it hands over the drop, so the row for
// the drop is kept apart from the highlight. The list paints the highlight and shows the cursor
// (the arrow over a list that takes the drag, the no-drop cursor over one that refuses it).
// User interface thread.
class ListDropTarget {
public:
    // What a step of the drag changed in the highlight.
    struct Change {
        int previousHighlight = -1;
        bool highlightMoved = false;
    };

    // The drag moved over the row (-1: over no row), taken or refused by the list.
    Change Over(bool taken, int row);
    // The highlight goes; the row for the drop stays.
    Change ClearHighlight();
    // The drag left the list or ended on it, or a new one starts: nothing highlighted or kept.
    Change Forget();

    // The row highlighted; -1 for none.
    int GetHighlight() const { return m_highlight; }
    // The row the drag last highlighted here, kept for the drop; -1 once the drag left the list
    // or was refused, or over no row.
    int GetDropRow() const { return m_dropRow; }

private:
    Change Highlight(int row);

    int m_highlight = -1;
    int m_dropRow = -1;
};
