#pragma once

#include <string>
#include <vector>

class ColumnSetModel;

// What the column chooser lists: every column definition of a list as a check item under its
// group's caption (a new group whenever the caption changes along the ids), leaving out the
// technical helper columns unless they are shown. A click shows or hides the column at once.
// Widget-free.
class ColumnChooserModel {
public:
    struct Item {
        std::string caption;
        int columnId = 0;
        int group = 0;  // index into GetGroups()
        bool checked = false;
    };

    // The internal names of the views' hidden helper columns.
    static const std::vector<std::string>& TechnicalColumns();
    static bool IsTechnical(const std::string& internalName);

    void Fill(const ColumnSetModel& columns);
    const std::vector<std::string>& GetGroups() const { return m_groups; }
    const std::vector<Item>& GetItems() const { return m_items; }
    // Flips the item's check mark and shows or hides its column; false for a bad index or a
    // column the list no longer defines.
    bool Click(int item, ColumnSetModel& columns);

private:
    std::vector<std::string> m_groups;
    std::vector<Item> m_items;
};
