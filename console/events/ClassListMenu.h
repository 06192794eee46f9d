#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The class lists' context menu and keys without the lists: new, modify and delete, with the
// class's name in their texts when one class is selected. The registration view's list offers a
// new class only for the database; the database window's list always. User interface thread.
class ClassListMenu {
public:
    static constexpr uint32_t kNewClass = 33404;
    static constexpr uint32_t kModifyClass = 33405;
    static constexpr uint32_t kDeleteClasses = 33406;
    static constexpr uint32_t kSelectAll = 33407;
    static constexpr uint32_t kKeyInsert = 35000;
    static constexpr uint32_t kKeyDelete = 35001;
    static constexpr uint32_t kKeyEnter = 35002;
    static constexpr uint32_t kKeySelectAll = 35003;
    static constexpr uint32_t kDatabase = 0x80000000;

    struct Item {
        uint32_t command = 0;
        std::string text;
        int image = -1;
        bool enabled = true;
        bool isDefault = false;
    };

    // The menu of a list showing the classes of the record (the database window's list: the
    // database), with the number of selected classes and the first selected one.
    static std::vector<Item> Build(bool databaseWindow, uint32_t recordId, size_t selected,
                                   const std::string& firstClass);
    // The command a key stands for; the key itself otherwise.
    static uint32_t ForKey(uint32_t key);
};
