#pragma once

#include <cstddef>
#include <string>

// What the numeric box lets into its text: digits, "-" anywhere, and the locale's decimal
// separator once (into an empty box as "0" and the separator). Text pasted or dropped is let in
// as typing it character by character would. Texts are UTF-16, as the box holds them.
// Widget-free; CZelNumericEdit applies it.
class NumericEditFilter {
public:
    enum class Action { kIgnore, kPass, kZeroAndSeparator };

    struct Edit {
        std::u16string text;
        size_t caret = 0;
    };

    explicit NumericEditFilter(const std::string& separator);

    // The decimal separator of the locale the process has set (LC_NUMERIC).
    static std::string LocaleSeparator();

    const std::u16string& GetSeparator() const { return m_separator; }
    // What typing the character does to a box holding the text: ignored, passed on to the box
    // (digits, "-", Backspace, a first separator), or the box set to "0" and the separator.
    Action OnChar(const std::u16string& text, char16_t typed) const;
    // The text and caret after typing each character of the inserted text at the caret.
    Edit Insert(Edit edit, const std::u16string& inserted) const;

private:
    std::u16string m_separator;
};
