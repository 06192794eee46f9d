#pragma once

#include <cstdint>
#include <string>

// One column a list can show: the list keeps every definition whether or not the column is
// shown, so the operator can bring hidden columns back. Texts are UTF-8.
class CZelHeaderColumn {
public:
    // Column alignment, as list columns take it.
    enum : int { kFormatLeft = 0, kFormatRight = 1, kFormatCenter = 2 };

    CZelHeaderColumn(int id, int width, std::string caption, std::string internalName,
                     std::string group, bool shownByDefault, int format)
        : m_id(id),
          m_width(width),
          m_caption(std::move(caption)),
          m_internalName(std::move(internalName)),
          m_group(std::move(group)),
          m_shownByDefault(shownByDefault),
          m_format(format) {}
    virtual ~CZelHeaderColumn() = default;

    // -1 is the view lists' row-number column; ids order as unsigned values, so it comes last.
    int m_id;
    int m_width;  // pixels, given to the column when it is shown
    std::string m_caption;
    std::string m_internalName;  // the profile's key for the column; never translated
    std::string m_group;         // the column chooser's group; empty is the general group
    bool m_shownByDefault;
    int m_format;
};
