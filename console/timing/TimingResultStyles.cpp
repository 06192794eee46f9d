/*
 * Picks the colours of a result cell in layers: the state code gives the pair of styles, the class
 * position may add a text colour, and the unregistered style, tested last, replaces the pair. No
 * state is kept here between calls.
 */
#include "console/timing/TimingResultStyles.h"

HighlightStyles TimingResultStyles::ForCode(uint32_t code) {
    // A style's text colour lies 0x10000000 above the element's own colour.
    switch (code) {
        case 5:
            return {0x10000000 + 0x10F, 0x10F};
        case 6:
            return {0x10000000 + 0x10E, 0x10E};
        default:
            return HighlightStyles::ForCode(code);
    }
}

TimingResultStyles::Colors TimingResultStyles::For(const Cell& cell) {
    Colors colors{ForCode(cell.stateCode), std::nullopt};
    if (cell.column == Column::kPositionInClass || cell.column == Column::kClass) {
        switch (cell.positionInClass) {
            case 1:
                colors.text = kFirstInClass;
                break;
            case 2:
                colors.text = kSecondInClass;
                break;
            case 3:
                colors.text = kThirdInClass;
                break;
            default:
                break;
        }
    }
    if ((cell.column == Column::kNumber || cell.column == Column::kName) && cell.unregistered) {
        // A cell has one column, so this cannot wipe out a class colour set above; what it
        // overrides is the state code's pair.
        colors = {{0x10000000 + kUnregisteredStyle, kUnregisteredStyle}, std::nullopt};
    }
    return colors;
}

bool TimingResultStyles::SeparatorAbove(bool classMode, bool raceOrNoRun, int row, int topRow,
                                        int32_t positionInClass) {
    // With row 4 at the top of the view, a class leader in row 4 gets no line and one in row 6
    // does.
    return classMode && raceOrNoRun && row > topRow && positionInClass == 1;
}
