#pragma once

#include <cstdint>

class CRMLapView;
class CRMLapViewRow;

// Moving a flag or a manual passing in time by dragging it onto another row of the passing list:
// which rows may be dragged, and the time a drop gives. Without widgets.
class PassingDrop {
public:
    // A dropped row lands this far after a later row, or before an earlier or equal one.
    static constexpr int64_t kStepUs = 1000;

    enum class Verdict {
        kAccepted,
        // The drag came from another window.
        kForeignSource,
        // The dragged or the target row is not in the lap view (any more).
        kUnknownRow,
        // The row may not be moved (see CanDrag), or it was dropped on itself.
        kNotMovable,
    };
    struct Decision {
        Verdict verdict = Verdict::kNotMovable;
        int64_t time = 0;  // the dragged row's new time of day when accepted
    };

    // Nothing is dragged while the list shows chosen competitors; a flag row may be dragged
    // unless it is a green flag whose decoder and universal clocks differ, and a manual passing
    // may be dragged.
    static bool CanDrag(const CRMLapViewRow& row, bool filterSet);
    // A later target gives its time + 1 ms, an earlier or equal one its time - 1 ms.
    static int64_t DropTime(const CRMLapViewRow& dragged, const CRMLapViewRow& target);
    // The whole decision for a drop on this list; the rows are looked up by id in the view.
    static Decision Decide(bool fromThisList, const CRMLapView* view, uint32_t draggedId,
                           uint32_t targetId, bool filterSet);
};
