#pragma once

#include "platform/ui/ZTypes.h"

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <string>

// The picture that follows the mouse during a drag between lists and trees: a borderless window
// that takes no input, its black pixels transparent, placed with its hot spot on the cursor.
class ZelDragImage : public QWidget {
public:
    static constexpr QPoint kHotSpot{2, 12};

    explicit ZelDragImage(const QImage& image);

    // A drag picture: the text drawn on a band of the fill colour, as a DC draws by default
    // (black on an opaque white box), so the text itself shows through.
    static QImage Draw(int width, int height, COLORREF fill, const std::string& text);

    void MoveTo(const QPoint& globalCursor);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_pixmap;
};
