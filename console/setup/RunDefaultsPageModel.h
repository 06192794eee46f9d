#pragma once

#include "console/setup/SettingsPageModel.h"
#include "core/model/RunsObserver.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CBaseRun;
class CRMComm;

// A read-only summary of the default run (the run record new runs take their settings from),
// kept up to date while the page is open, and the text printouts show for competitors who miss
// the qualification requirements ("ClassifiedText": one of two language keys or the operator's
// own text).
class RunDefaultsPageModel : public SettingsPageModel, private CRunsObserver {
public:
    static constexpr int kRows = 8;
    static constexpr const char* kClassifiedTextKey = "ClassifiedText";
    static constexpr const char* kNotClassified = "lgLabel_NotClassified";
    static constexpr const char* kNotQualified = "lgLabel_NotQualified";

    // One row of the summary: the label's key, the value as a key or as a text, and whether the
    // label is a bold heading.
    struct Row {
        const char* labelKey = "";
        std::string valueKey;
        std::string valueText;
        bool bold = false;
    };

    explicit RunDefaultsPageModel(CRMComm& comm);
    ~RunDefaultsPageModel() override;

    void Read() override;
    void Apply() override;

    bool HasDefaultRun() const { return m_runId != kNoRun; }
    const std::array<Row, kRows>& GetRows() const { return m_rows; }
    // The printout text's choices: the two keys, then the stored text when it is another one.
    const std::vector<std::string>& GetChoices() const { return m_choices; }
    int GetSelection() const { return m_selection; }
    // The operator picked a choice (-1: typed a text of his own).
    void Select(int choice) { m_selection = choice; }
    // What the drop-down shows: a typed text, or the shown choice.
    void SetShownText(const std::string& text) { m_shownText = text; }
    const std::string& GetShownText() const { return m_shownText; }

    // Called when the summary changed while the page is open.
    void SetChangeHandler(std::function<void()> handler) { m_changed = std::move(handler); }

private:
    static constexpr uint32_t kNoRun = 0xFFFFFFFFu;
    void OnRunsChanged(int32_t kind, CBaseRun* run, int64_t requestNumber) override;
    void Fill(const CBaseRun& run);

    CRMComm& m_comm;
    uint32_t m_runId = kNoRun;
    std::array<Row, kRows> m_rows{};
    std::vector<std::string> m_choices;
    int m_selection = -1;
    std::string m_shownText;
    std::function<void()> m_changed;
};
