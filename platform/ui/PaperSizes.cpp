/*
 * One table serves both directions, so the two functions cannot disagree about a listed paper.
 */
#include "platform/ui/PaperSizes.h"

#include <QPageSize>

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<int, QPageSize::PageSizeId>, 6> kPapers = {{
    {1, QPageSize::Letter},
    {5, QPageSize::Legal},
    {7, QPageSize::Executive},
    {8, QPageSize::A3},
    {9, QPageSize::A4},
    {11, QPageSize::A5},
}};

}  // namespace

QPageSize PaperSizes::ToPageSize(int paper) {
    for (const auto& [number, id] : kPapers) {
        if (number == paper) {
            return QPageSize(id);
        }
    }
    // An unlisted number does not survive a round trip: 0 becomes A4, which comes back as 9.
    return QPageSize(QPageSize::A4);
}

int PaperSizes::FromPageSize(const QPageSize& size) {
    for (const auto& [number, id] : kPapers) {
        if (size.id() == id) {
            return number;
        }
    }
    return 0;
}
