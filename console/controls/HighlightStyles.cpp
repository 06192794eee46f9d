/*
 * Translates a result cell's highlight code into a pair of style ids and paints a list cell with
 * the colours behind them. ColorCell finds the view cell, passes its code to ForCode and looks
 * both ids up in the style table.
 */
#include "console/controls/HighlightStyles.h"

#include "console/ui/ZListCustomDraw.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/VxView.h"

HighlightStyles HighlightStyles::ForCode(uint32_t code) {
    // Codes without a case below keep this background, so an unknown code is still coloured as a
    // plain cell.
    uint32_t background = 0x101;
    switch (code) {
        case 3:
            background = 0x103;
            break;
        case 4:
            background = 0x104;
            break;
        case 11:
            background = 0x10A;
            break;
        case 14:
            background = 0x108;
            break;
        case 16:
            background = 0x109;
            break;
        case 18:
            background = 0x10B;
            break;
        case 20:
            background = 0x10C;
            break;
        default:
            break;
    }
    // A style's text colour lies 0x10000000 above the element's own colour.
    return {0x10000000 + background, background};
}

bool HighlightStyles::ColorCell(const CVxView* view, int row, int32_t viewColumn,
                                ZListCustomDraw& draw) {
    // A negative row is turned away before the cast, which would make it a huge index.
    const CVxViewRow* viewRow =
        view != nullptr && row >= 0 ? view->GetVisibleRow(static_cast<size_t>(row)) : nullptr;
    const CVxViewCell* cell = viewRow != nullptr ? viewRow->GetCell(viewColumn) : nullptr;
    CZelStyleTable* table = CZelStyleTable::Current();
    // Both lookups are checked before either colour is written, so a false result never leaves
    // half a pair.
    if (cell == nullptr || table == nullptr) {
        return false;
    }
    // Code 11, for example, gives background 0x10A and text 0x1000010A.
    const HighlightStyles styles = ForCode(cell->GetStyle());
    draw.clrText = table->GetStyle(styles.text);
    draw.clrTextBk = table->GetStyle(styles.background);
    return true;
}
