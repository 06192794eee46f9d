#pragma once

#include "server/views/BaseView.h"

#include <cstdint>
#include <string>

class CBaseEvent;

// What the print header and footer views share: three text columns, rows of three text cells
// written when the row is made, and the records a report's UniqueID names.
//
// Used on the result manager's thread.
class CPrintView : public CBaseView {
public:
    // A text cell and whether it carries the heading attribute.
    struct Cell {
        std::string text;
        bool heading = false;
    };

    using CBaseView::CBaseView;

protected:
    // "<prefix>1", "<prefix>2" (both left) and "<prefix>3" (right).
    void AddTextColumns(const std::string& keyPrefix);
    // The next row (ids from 0) with the three cells.
    CBaseViewRow* AddTextRow(const Cell& first, const Cell& second, const Cell& third);
    // The row's cells written again.
    static void WriteCells(CBaseViewRow& row, const Cell& first, const Cell& second,
                           const Cell& third);

    // The kind of a record id: a run has bit 30, a merge bit 29, an event is negative.
    static bool IsRunId(int32_t id);
    static bool IsMergeId(int32_t id);
    static bool IsEventId(int32_t id);
    // The event of the run, merge or event the id names; null when there is none.
    CBaseEvent* FindEventOf(int32_t id) const;
};
