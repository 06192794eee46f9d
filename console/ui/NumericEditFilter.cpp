/*
 * Decides character by character what may enter a numeric text. OnChar judges one character
 * against the current text, and Insert replays a longer text through it, so typing and pasting
 * follow the same rules.
 */
#include "console/ui/NumericEditFilter.h"

#include "core/foundation/TextEncoding.h"

#include <langinfo.h>

NumericEditFilter::NumericEditFilter(const std::string& separator)
    : m_separator(Utf8StringToWide(separator)) {}

std::string NumericEditFilter::LocaleSeparator() {
    const char* radix = nl_langinfo(RADIXCHAR);
    // An empty radix from the locale falls back to a point, so the result is never empty.
    return radix && *radix ? radix : ".";
}

NumericEditFilter::Action NumericEditFilter::OnChar(const std::u16string& text,
                                                    char16_t typed) const {
    // A separator that is not exactly one UTF-16 unit never matches here, and its characters are
    // then judged like any others.
    if (m_separator.size() == 1 && typed == m_separator[0]) {
        if (text.empty())
            return Action::kZeroAndSeparator;
        return text.find(typed) == std::u16string::npos ? Action::kPass : Action::kIgnore;
    }
    if ((typed >= u'0' && typed <= u'9') || typed == u'-' || typed == u'\b')
        return Action::kPass;
    return Action::kIgnore;
}

NumericEditFilter::Edit NumericEditFilter::Insert(Edit edit, const std::u16string& inserted) const {
    for (const char16_t typed : inserted) {
        // A pasted text's control characters are not keys.
        if (typed < u' ')
            continue;
        // Judged against the text built so far, not the original: with "." as separator, "1.2.3"
        // put into an empty box gives "1.23".
        switch (OnChar(edit.text, typed)) {
            case Action::kPass:
                // The caret must not lie beyond the end of the text, or insert throws.
                edit.text.insert(edit.caret, 1, typed);
                ++edit.caret;
                break;
            case Action::kZeroAndSeparator:
                // Reached only while the text is empty, so the assignment loses nothing: ".5"
                // becomes "0.5".
                edit.text = u"0" + m_separator;
                edit.caret = edit.text.size();
                break;
            case Action::kIgnore:
                break;
        }
    }
    return edit;
}
