#pragma once

#include <cstdint>
#include <string>

class CRMComm;

// The announcement editor's rules apart from its window: a new announcement of a run or merge
// (key kNew) or an existing one, its type entry and text at opening, and the save that writes the
// chosen type's bit over the stored bits and the text, refused when the text is over the limit.
class AnnouncementModel {
public:
    static constexpr int64_t kNew = -1;

    enum class Saved {
        kSaved,
        // Over 100 characters: the dialog stays open with a message.
        kTooLong,
        // The announcement was not found at opening, or its owner or it is gone: nothing sent.
        kNothing,
    };

    AnnouncementModel(CRMComm& comm, uint32_t ownerId, int64_t key);

    bool IsNew() const { return m_key == kNew; }
    bool Found() const { return m_found; }
    // The type entry (0: printout and online results, 1: race control) and text at opening.
    int TypeIndex() const { return m_typeIndex; }
    const std::string& Text() const { return m_text; }

    Saved Save(int typeIndex, const std::string& text);

private:
    CRMComm& m_comm;
    uint32_t m_ownerId;
    int64_t m_key;
    bool m_found = true;
    uint8_t m_bits = 0;
    int m_typeIndex = 0;
    std::string m_text;
};
