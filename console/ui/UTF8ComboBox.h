#pragma once

#include "platform/ui/ZWnd.h"

#include <QComboBox>

#include <cstdint>
#include <string>

// A combo box whose texts are UTF-8, with the index and item-data operations the console's
// controls use. Failures answer kError (-1).
class CUTF8ComboBox : public QComboBox, public ZWnd {
public:
    static constexpr int kError = -1;

    explicit CUTF8ComboBox(QWidget* parent = nullptr);

    virtual void SetWindowTextUtf8(const std::string& text);
    virtual std::string GetWindowTextUtf8() const;
    // Appends the text; its index.
    virtual int AddStringUtf8(const std::string& text);
    // Inserts before the index (-1: at the end); its index.
    virtual int InsertStringUtf8(int index, const std::string& text);
    // Replaces an entry's text; its item data stays, and so does the selection when the entry
    // was the selected one. The index, or kError for no such entry.
    virtual int SetItemTextUtf8(int index, const std::string& text);
    // The first entry after `start` (-1: from the top), searching round, whose text starts with
    // the text (without regard to case); kError when none does.
    virtual int FindStringUtf8(int start, const std::string& text) const;
    // The same for an entry whose whole text equals the text (without regard to case).
    virtual int FindStringExactUtf8(int start, const std::string& text) const;
    // The entry's text; its length in bytes, or kError.
    virtual int GetLBTextUtf8(int index, std::string& text) const;
    // Selects the entry FindStringUtf8 finds; its index or kError.
    virtual int SelectStringUtf8(int start, const std::string& text);

    int GetCount() const { return count(); }
    int GetCurSel() const { return currentIndex(); }
    int SetCurSel(int index);
    int DeleteString(int index);
    int64_t GetItemData(int index) const;
    int SetItemData(int index, int64_t data);

private:
    int Find(int start, const std::string& text, bool exact) const;
};
