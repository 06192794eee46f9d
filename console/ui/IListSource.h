#pragma once

#include "platform/ui/ZTypes.h"

#include <string>
#include <vector>

// What a list shows, read the way the exports and the printed list read it: the list columns in
// the header's display order, each column's header text, alignment and width, and per row the
// texts exactly as the list displays them (a virtual list answers through its FillItem), the row's
// caption and each cell's colours. CZelListCtrl implements it; the writers run on any source, so
// they are tested without a widget. Texts are UTF-8 of any length. Columns are list column indexes
// (not display positions), rows list item indexes. User interface thread; the list must not change
// while a reader walks it.
class IListSource {
public:
    // A column's alignment, the header item's format (HDF_LEFT, HDF_RIGHT, HDF_CENTER).
    enum : int { kAlignLeft = 0, kAlignRight = 1, kAlignCenter = 2 };

    // A cell's colours as the list paints it (GetItemColors: black on white unless a derived list
    // says otherwise).
    struct CellColors {
        COLORREF text = RGB(0, 0, 0);
        COLORREF background = RGB(255, 255, 255);
        friend bool operator==(const CellColors&, const CellColors&) = default;
    };

    virtual ~IListSource() = default;

    // The header's order array: the list column shown at each display position, left to right.
    virtual std::vector<int> GetColumnOrderArray() const = 0;
    virtual std::string GetHeaderText(int column) const = 0;
    // kAlignLeft, kAlignRight or kAlignCenter.
    virtual int GetHeaderFormat(int column) const = 0;
    // The column's current width in pixels.
    virtual int GetColumnWidth(int column) const = 0;

    virtual int GetItemCount() const = 0;
    virtual std::string GetItemText(int row, int column) const = 0;
    // The caption of the group the row falls into; empty when the list has no groups.
    virtual std::string GetRowCaption(int row) const = 0;
    virtual CellColors GetCellColors(int row, int column) const = 0;
    virtual bool IsRowSelected(int row) const = 0;
};
