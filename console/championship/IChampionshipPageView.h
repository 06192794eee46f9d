#pragma once

#include <string>
#include <vector>

namespace Championship {
class CChampionship;
}

// One item of the championship combo: a season header, or a championship under its season.
struct ChampionshipComboItem {
    bool header = false;
    std::string text;
    // Null for a header.
    Championship::CChampionship* championship = nullptr;
};

// One row of the round list: its number counted from 1, the round's name and date.
struct ChampionshipRoundRow {
    std::string number;
    std::string name;
    std::string date;
};

// The championship page's window as its presenter drives it. User interface thread.
class IChampionshipPageView {
public:
    virtual ~IChampionshipPageView() = default;

    // The combo's items again, with the item to select (-1: none).
    virtual void FillChampionshipCombo(const std::vector<ChampionshipComboItem>& items,
                                       int selected) = 0;
    // The round list's rows again; no row is selected.
    virtual void FillRoundList(const std::vector<ChampionshipRoundRow>& rows) = 0;
    // The tasks may have changed: the window asks the presenter which are enabled.
    virtual void UpdateTasks() = 0;
    // The preview file was written: the browser shows it.
    virtual void ShowPreviewFile(const std::string& path) = 0;
    // The preview file of a championship's standings was written: the browser shows the page in
    // its view form (see CChampionship::GetStandingsViewHtml) as the file's page.
    virtual void ShowStandingsPage(const std::string& path, const std::string& viewText) = 0;
    // The shown championship is gone: any dialog open on it closes as cancelled.
    virtual void CloseChampionshipDialogs() = 0;
    // Tells the operator something went wrong.
    virtual void ShowWarning(const std::string& text) = 0;
};
