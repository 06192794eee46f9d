/*
 * Refills a selector's combo box from prepared lines, clearing it first and setting the selection
 * last, because the selected index counts positions in the new list and needs its items in place.
 */
#include "console/controls/RecordComboLines.h"

#include "console/ui/UTF8ComboBoxEx.h"

#include <QSignalBlocker>

void RecordComboLines::Show(CUTF8ComboBoxEx& box, const std::vector<RecordComboLine>& lines,
                            int64_t headerData, int selected) {
    const QSignalBlocker quiet(box);
    box.clear();
    for (const RecordComboLine& line : lines) {
        const int index = box.InsertItemUtf8(-1, line.text, line.image, line.indent, line.itemData,
                                             line.itemData != headerData);
        box.SetItemCutPart(index, line.cutBegin, line.cutEnd);
    }
    box.SetCurSel(selected);
}
