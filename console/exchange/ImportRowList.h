#pragma once

#include "console/ui/ZelListCtrl.h"

#include <cstdint>
#include <functional>
#include <string>

// The import wizard's lists of rows (the column page's sample, the row page's list): an
// owner-data list whose cells, pictures and colours are asked of the page's rules as they are
// drawn, so only the rows in view are read. The rules it counts as asked are for measuring.
class CImportRowList : public CZelListCtrl {
public:
    using Cell = std::function<std::string(int row, int column)>;
    using Image = std::function<int(int row)>;
    // Text and background, 0x00BBGGRR.
    using Colors = std::function<std::pair<uint32_t, uint32_t>(int row)>;

    explicit CImportRowList(QWidget* parent = nullptr);

    void SetRules(Cell cell, Colors colors, Image image = nullptr);
    // The cells asked for since the last reset.
    uint64_t GetCellsAsked() const { return m_asked; }
    void ResetCellsAsked() { m_asked = 0; }

protected:
    bool FillItem(ZListItem& item) const override;
    int GetItemColors(ZListCustomDraw& draw) const override;

private:
    Cell m_cell;
    Colors m_colors;
    Image m_image;
    mutable uint64_t m_asked = 0;
};
