#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The competitor database list's context menu and keys without the list: which items it offers
// for the selection and the target chosen in the registration page, with the competitor's name
// in their texts, and what the list's keys stand for. User interface thread.
class DatabaseListMenu {
public:
    static constexpr uint32_t kNew = 33400;
    static constexpr uint32_t kEdit = 33401;
    static constexpr uint32_t kDelete = 33402;
    static constexpr uint32_t kResetTransponders = 33403;
    static constexpr uint32_t kSelectAll = 33404;
    static constexpr uint32_t kPrint = 33407;
    static constexpr uint32_t kColumns = 33408;
    static constexpr uint32_t kAddToTarget = 33409;
    // The keys' commands: Insert, Delete, Enter, Ctrl+A.
    static constexpr uint32_t kKeyInsert = 35000;
    static constexpr uint32_t kKeyDelete = 35001;
    static constexpr uint32_t kKeyEnter = 35002;
    static constexpr uint32_t kKeySelectAll = 35003;
    static constexpr uint32_t kNoTarget = 0xFFFFFFFF;

    struct Item {
        uint32_t command = 0;  // 0: a separator
        std::string text;
        int image = -1;
        bool enabled = true;
        bool isDefault = false;
    };

    // The name the items carry: "Competitor" with none selected, the competitor's own name (its
    // "&" doubled) with one, unless it was not found (empty), and "Competitors" with several.
    static std::string Label(size_t selected, const std::string& singleName);
    // The menu; the add item only with a selection and a target (group: negative id).
    static std::vector<Item> Build(size_t selected, uint32_t target, const std::string& label);
    // The command a key stands for (new, edit, delete, select all); the key itself otherwise.
    static uint32_t ForKey(uint32_t key);
};
