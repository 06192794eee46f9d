#pragma once

#include <QTreeWidget>

#include <string>
#include <vector>

class CChampionshipList;

namespace Championship {
class CChampionship;
}

// The list of championships with a check box per row, as the print and publish dialogs offer
// them: the name, the season and, when asked for, a status column. Rows follow the championship
// list's display order. User interface thread.
class CChampionshipCheckList : public QTreeWidget {
public:
    // The class name of the dialog templates' entry.
    static constexpr const char* kClassName = "CChampionshipCheckList";
    // Lets dialog templates make the list.
    static void Register();

    explicit CChampionshipCheckList(QWidget* parent);

    // Header keys and pixel widths of the columns.
    void SetColumns(const std::vector<std::pair<std::string, int>>& columns);
    // One row per championship of the list; the given one (may be null) is checked.
    void Fill(CChampionshipList& list, const Championship::CChampionship* checked);

    int GetRowCount() const { return topLevelItemCount(); }
    Championship::CChampionship* GetChampionship(int row) const;
    bool IsChecked(int row) const;
    void SetChecked(int row, bool checked);
    void SetText(int row, int column, const std::string& text);
    std::string GetText(int row, int column) const;
};
