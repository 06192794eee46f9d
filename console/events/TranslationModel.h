#pragma once

#include <cstdint>
#include <string>

class CRMComm;

// The transponder translation editor's rules apart from its window: reading the typed code, the
// checks of a new or changed translation, and what is sent. A translation is identified by its
// code, so a changed code is a new record plus the deletion of the old one; the deletion is sent
// only once the new record has been committed, and a code that already has a translation is
// refused for a change as for a new one. The code of the next decoder passing can fill the
// transponder field.
class TranslationModel {
public:
    static constexpr int64_t kAdding = -1;
    // Codes are 29 bits; the top three bits are the transponder's kind.
    static constexpr uint32_t kLargestCode = 0x1FFFFFFF;
    // Passings of lower numbers come from no transponder a club pool holds.
    static constexpr uint32_t kSmallestDecoderCode = 10000;

    enum class Outcome {
        kStored,
        // The code is 0, outside the transponder range, or has a translation already.
        kCodeTaken,
        // Another translation shows that short number.
        kShortNumberTaken,
        // An empty short number or "0": nothing stored, no message.
        kNoShortNumber,
        // The edited translation was gone at opening: the dialog closes without changes.
        kNotFound,
        // Nothing could be sent (no server): nothing stored.
        kNotSent,
    };

    struct Fields {
        std::string code;
        std::string shortNumber;
    };

    // id: kAdding, or the code of the translation edited.
    TranslationModel(CRMComm& comm, int64_t id);

    bool Adding() const { return m_id == kAdding; }
    // Whether the edited translation existed at opening (always true while adding).
    bool Found() const { return m_found; }
    // The fields at opening: empty while adding, else the code's text and the short number.
    const Fields& Opening() const { return m_opening; }

    // The typed code: upper case, a letter form or a decimal number (0 when neither, or when the
    // number lies outside 0 to kLargestCode).
    static uint32_t ReadCode(const std::string& text);
    static std::string CodeText(uint32_t code);

    Outcome Apply(const Fields& fields);
    // The message of a refusal with its title key, empty for none.
    static std::string Message(Outcome outcome, const std::string& codeText);

    // The transponder field after a decoder passing: the number without its kind bits; those
    // below the smallest decoder code are
    // ignored, and a field that holds a valid code stays. Returns whether the field changed.
    static bool TakeDecoderCode(uint32_t transponder, std::string& codeText);

private:
    CRMComm& m_comm;
    int64_t m_id;
    bool m_found = true;
    Fields m_opening;
};
