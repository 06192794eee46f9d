/*
 * Puts UTF-8 strings and index-based calls on top of QComboBox, converting texts through ZText on
 * the way in and out. Calls that need an existing entry check the index against count() first and
 * answer kError without touching the list. The public searches share Find, and SelectStringUtf8
 * builds on them.
 */
#include "console/ui/UTF8ComboBox.h"

#include "platform/ui/ZText.h"

#include <QLineEdit>
#include <QVariant>

CUTF8ComboBox::CUTF8ComboBox(QWidget* parent) : QComboBox(parent), ZWnd(this) {}

void CUTF8ComboBox::SetWindowTextUtf8(const std::string& text) {
    if (isEditable()) {
        setEditText(ZText::ToQ(text));
    } else {
        // findText matches the whole text with regard to case, unlike Find. Without a match it
        // gives -1, which clears the selection.
        setCurrentIndex(findText(ZText::ToQ(text)));
    }
}

std::string CUTF8ComboBox::GetWindowTextUtf8() const {
    return ZText::FromQ(currentText());
}

int CUTF8ComboBox::AddStringUtf8(const std::string& text) {
    addItem(ZText::ToQ(text));
    return count() - 1;
}

int CUTF8ComboBox::InsertStringUtf8(int index, const std::string& text) {
    // Any index out of range, not just -1, means the end.
    if (index < 0 || index > count()) {
        index = count();
    }
    insertItem(index, ZText::ToQ(text));
    return index;
}

int CUTF8ComboBox::SetItemTextUtf8(int index, const std::string& text) {
    if (index < 0 || index >= count()) {
        return kError;
    }
    // Qt keeps the entry's data and the selection when only the text changes.
    setItemText(index, ZText::ToQ(text));
    return index;
}

int CUTF8ComboBox::Find(int start, const std::string& text, bool exact) const {
    const QString wanted = ZText::ToQ(text);
    const int entries = count();
    // The search begins behind start and reaches start itself last: with 3 entries and start 1 the
    // order is 2, 0, 1. In an empty box the loop does not run, so the modulo never divides by
    // zero.
    const int first = start < 0 || start >= entries ? 0 : start + 1;
    for (int step = 0; step < entries; ++step) {
        const int index = (first + step) % entries;
        const QString entry = itemText(index);
        if (exact ? entry.compare(wanted, Qt::CaseInsensitive) == 0
                  : entry.startsWith(wanted, Qt::CaseInsensitive)) {
            return index;
        }
    }
    return kError;
}

int CUTF8ComboBox::FindStringUtf8(int start, const std::string& text) const {
    return Find(start, text, false);
}

int CUTF8ComboBox::FindStringExactUtf8(int start, const std::string& text) const {
    return Find(start, text, true);
}

int CUTF8ComboBox::GetLBTextUtf8(int index, std::string& text) const {
    if (index < 0 || index >= count()) {
        return kError;
    }
    text = ZText::FromQ(itemText(index));
    // Counts UTF-8 bytes, not characters.
    return static_cast<int>(text.size());
}

int CUTF8ComboBox::SelectStringUtf8(int start, const std::string& text) {
    const int index = FindStringUtf8(start, text);
    if (index != kError) {
        setCurrentIndex(index);
    }
    return index;
}

int CUTF8ComboBox::SetCurSel(int index) {
    if (index < 0 || index >= count()) {
        // A bad index still has an effect: it clears the selection.
        setCurrentIndex(-1);
        return kError;
    }
    setCurrentIndex(index);
    return index;
}

int CUTF8ComboBox::DeleteString(int index) {
    if (index < 0 || index >= count()) {
        return kError;
    }
    removeItem(index);
    return count();
}

int64_t CUTF8ComboBox::GetItemData(int index) const {
    // A stored -1 looks the same as kError; an entry without data gives 0.
    return index >= 0 && index < count() ? itemData(index).toLongLong() : kError;
}

int CUTF8ComboBox::SetItemData(int index, int64_t data) {
    if (index < 0 || index >= count()) {
        return kError;
    }
    setItemData(index, QVariant::fromValue<qlonglong>(data));
    return 0;
}
