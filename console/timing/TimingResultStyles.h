#pragma once

#include "console/controls/HighlightStyles.h"
#include "platform/ui/ZTypes.h"

#include <cstdint>
#include <optional>

// The colours of the timing window's result cells and its class separators, without widgets.
// The server's state code of a cell chooses the pair of styles as in the run result lists, with
// two codes more (5 and 6); the position in the class then colours the text of the class
// columns (gold, silver, bronze), and a competitor never registered shows its number and name
// in the unregistered style.
class TimingResultStyles {
public:
    // What a column is to these rules.
    enum class Column { kOther, kPositionInClass, kClass, kNumber, kName };

    struct Cell {
        uint32_t stateCode = 0;
        Column column = Column::kOther;
        int32_t positionInClass = 0;  // the row's; 0 when it has none
        bool unregistered = false;    // the row's registration cell is empty
    };

    struct Colors {
        HighlightStyles styles;
        // A colour that replaces the text style's.
        std::optional<COLORREF> text;
        friend bool operator==(const Colors&, const Colors&) = default;
    };

    static constexpr uint32_t kUnregisteredStyle = 0x302;
    static constexpr COLORREF kFirstInClass = 0x3232DE;
    static constexpr COLORREF kSecondInClass = 0x27B154;
    static constexpr COLORREF kThirdInClass = 0xD99117;
    static constexpr COLORREF kSeparatorColor = 0x808080;
    // Where the class separator starts, from the list's left edge.
    static constexpr int kSeparatorLeft = 20;

    // The pair of styles of a state code.
    static HighlightStyles ForCode(uint32_t code);
    static Colors For(const Cell& cell);

    // Whether a line goes across the top of the row: in the results by class of a race (or of
    // no run), above every class leader but the top row in view.
    static bool SeparatorAbove(bool classMode, bool raceOrNoRun, int row, int topRow,
                               int32_t positionInClass);
};
