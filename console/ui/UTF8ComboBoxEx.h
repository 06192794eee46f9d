#pragma once

#include "console/ui/UTF8ComboBox.h"
#include "platform/ui/ZImageList.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The combo box whose entries carry pictures and an indent; its texts are UTF-8 as the plain
// one's. Pictures index the box's image list. A chosen entry wider than the box is shown cut
// (LineFit: the entry's own part first, else its end) with its whole text as the tool tip.
class CUTF8ComboBoxEx : public CUTF8ComboBox {
public:
    // Pixels of one indent level.
    static constexpr int kIndentWidth = 10;

    explicit CUTF8ComboBoxEx(QWidget* parent = nullptr);

    // The pictures entries inserted afterwards show.
    void SetImageList(ZImageList images);
    const ZImageList& GetImageList() const { return m_images; }

    // Inserts an entry before the index (-1: at the end) with its picture (-1: none), indent in
    // levels and item data; an entry that is not selectable (a header line) cannot be chosen
    // from the list. Its index.
    int InsertItemUtf8(int index, const std::string& text, int image, int indent, int64_t data,
                       bool selectable = true);
    // -1 for an entry without picture or no such entry.
    int GetItemImage(int index) const;
    int GetItemIndent(int index) const;
    bool IsItemSelectable(int index) const;
    // The part of the entry's text cut first when the box is too narrow for it: the bytes
    // [begin, end) of its UTF-8 text. Without one the text is cut from its end.
    void SetItemCutPart(int index, size_t begin, size_t end);
    // The chosen entry's text as the closed box shows it, cut to the box's text field.
    std::string ShownText() const;
    // The width of the open list, at least the box's own.
    void SetDroppedWidth(int width);
    int GetDroppedWidth() const { return m_droppedWidth; }

    void showPopup() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The whole text as the tool tip while the chosen entry is shown cut, none while it fits.
    void UpdateToolTip();

    ZImageList m_images;
    int m_droppedWidth = 0;
};
