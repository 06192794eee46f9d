#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class CChampionshipList;

namespace Championship {
class CChampionship;
}

// The rules of the display options dialog: the layout and the three footer lines of the edited
// championship, or of every championship of the list. The whole change is checked before any
// championship takes it, so a refused change leaves every championship as it was; then every
// championship whose options changed is saved, each with its own commit, so that no change lives
// only in this console's memory.
class DisplayOptionsForm {
public:
    static constexpr size_t kFooterLimit = 100;
    static constexpr int32_t kNoLayout = -1;

    struct Outcome {
        // False: nothing changed and the dialog stays open, showing the message.
        bool closed = false;
        std::string message;
        // The championships saved, and those changed that could not be sent.
        size_t saved = 0;
        size_t notSent = 0;
    };

    // The edited championship's options; the layout is kNoLayout when its view mode is none of
    // the three layouts.
    explicit DisplayOptionsForm(const Championship::CChampionship& championship);

    int32_t GetLayout() const { return m_layout; }
    void SetLayout(int32_t layout) { m_layout = layout; }
    std::string& Footer(size_t line) { return m_footers.at(line); }
    const std::string& Footer(size_t line) const { return m_footers.at(line); }
    bool GetApplyToAll() const { return m_applyToAll; }
    void SetApplyToAll(bool all) { m_applyToAll = all; }

    // OK: the edited championship, or every one the list walks, takes the options.
    Outcome Apply(CChampionshipList& list, Championship::CChampionship& edited) const;

private:
    bool Differs(const Championship::CChampionship& championship) const;

    int32_t m_layout;
    std::array<std::string, 3> m_footers;
    bool m_applyToAll = false;
};
