/*
 * Resolves a view's column keys to indexes once, then reads row cells through those indexes. The
 * lookup writes the indexes into the caller's variables and returns the keys it could not find,
 * which the logging function puts into one line.
 */
#include "feeds/vandrel/VDViewCells.h"

#include "core/comm/VxView.h"
#include "core/comm/VxViewCell.h"
#include "core/comm/VxViewRow.h"
#include "core/kernel/BaseModule.h"
#include "feeds/vandrel/OutputStreamVDFeed.h"

namespace {

constexpr uint8_t kMissingColumnLevel = 10;

}  // namespace

std::string FindVDColumns(const CVxView& view, std::initializer_list<VDColumnSlot> slots) {
    std::string missing;
    for (const VDColumnSlot& slot : slots) {
        *slot.index = view.FindColumnIndex(slot.key);
        // A missing key keeps its negative index and joins the list: with "A" and "B" both
        // missing, the text grows from "A" to "A, B". An empty result means that every key was
        // found.
        if (*slot.index < 0) {
            missing += missing.empty() ? slot.key : std::string(", ") + slot.key;
        }
    }
    return missing;
}

void LogMissingVDColumns(COutputStreamVDFeed& stream, const std::string& viewText,
                         const std::string& missing) {
    stream.GetOwner().WriteLog("datafeed",
                               "[" + stream.GetSecondName() + "] The " + viewText +
                                   " view has no column " + missing +
                                   "; those fields go out empty or 0",
                               kMissingColumnLevel, 0);
}

// The cell pointer may be null, so it is tested before use; the two readers below do the same and
// give 0.
std::string CellText(const CVxViewRow& row, int32_t column) {
    const CVxViewCell* cell = row.GetCell(column);
    return cell != nullptr ? cell->GetText() : std::string();
}

int32_t CellInteger(const CVxViewRow& row, int32_t column) {
    const CVxViewCell* cell = row.GetCell(column);
    return cell != nullptr ? cell->GetInteger() : 0;
}

int64_t CellTime(const CVxViewRow& row, int32_t column) {
    const CVxViewCell* cell = row.GetCell(column);
    return cell != nullptr ? cell->GetInt64() : 0;
}
