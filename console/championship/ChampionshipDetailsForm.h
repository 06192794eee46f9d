#pragma once

#include "console/championship/ChampionshipList.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace Championship {
class CChampionship;
}

// The rules of the championship details dialog: what it shows for a championship or for a new
// one, and what OK stores. The lists' entries carry their position as the value the championship
// keeps. When only some runs or events count, the count must be a whole number from 1 to 999: a
// count of 0 would make every point drop, so such a count is refused with a message and nothing
// is stored. OK stores the championship with one save through the championship list.
class ChampionshipDetailsForm {
public:
    struct Choice {
        const char* key;
        int32_t value;
    };
    static std::span<const Choice> SortChoices();
    static std::span<const Choice> TieChoices();
    static std::span<const Choice> ValidChoices();
    static std::span<const Choice> IdentifierChoices();
    static std::span<const Choice> LayoutChoices();

    static constexpr size_t kTextLimit = 80;
    static constexpr int32_t kMaxValidCount = 999;

    // What the dialog's fields hold; the lists' selections are the values.
    struct Values {
        std::string name;
        std::string season;
        int32_t sort = 0;
        int32_t tie = 0;
        int32_t validMethod = 0;
        std::string validCount;
        int32_t duplicate = 0;
        int32_t viewMode = 0;
    };

    enum class Ending {
        // Nothing stored, the dialog stays open without a message (an empty name).
        kStay,
        // Nothing stored, the dialog stays open and shows the message.
        kRefused,
        // Stored and saved; the save's result tells whether it was sent.
        kSaved,
    };
    struct Outcome {
        Ending ending = Ending::kStay;
        std::string message;
        CChampionshipList::SaveResult save = CChampionshipList::SaveResult::kSent;
    };

    // The fields of the championship, or a new championship's when it is null: "New
    // championship", the current year (universal time), every list at its first entry but the
    // identifier ("Number and class") and the layout (points per run and event totals), and no
    // count.
    explicit ChampionshipDetailsForm(const Championship::CChampionship* championship);

    bool IsNew() const { return m_new; }
    Values& GetValues() { return m_values; }
    const Values& GetValues() const { return m_values; }
    // The count is asked for only when some runs or events count.
    bool IsCountShown() const;

    // OK: checks the fields and, when they hold, writes them into the championship (a new one is
    // made by the list and then is the one given back) and saves it.
    Outcome Apply(CChampionshipList& list, Championship::CChampionship*& championship) const;

    // The count as a limited method stores it: a whole number from 1 to 999, else false.
    static bool ParseLimitedCount(const std::string& text, int32_t& count);
    // The count as "all points count" stores it: its leading digits, 0 when there are none.
    static int32_t ParseLeadingCount(const std::string& text);

private:
    void WriteTo(Championship::CChampionship& championship) const;

    bool m_new;
    Values m_values;
};
