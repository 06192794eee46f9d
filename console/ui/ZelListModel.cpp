/*
 * Presents the list's rows and columns to Qt and keeps what little is stored for them: captions,
 * formats, a row count and optional cell texts. Display, picture and colour requests go back to
 * the list, which may in turn read the stored text here. m_texts is either empty or exactly
 * m_rowCount long, and a row in it may be shorter than the column count. Structural changes sit
 * between Qt's begin and end calls, so that the view and its selection follow them.
 */
#include "console/ui/ZelListModel.h"

#include "console/ui/ZelHeaderColumn.h"
#include "console/ui/ZelListCtrl.h"
#include "platform/ui/ZImageList.h"
#include "platform/ui/ZQtDC.h"
#include "platform/ui/ZText.h"

#include <QBrush>
#include <QImage>
#include <QPalette>

// Runs while the list's own members are still being initialised, so it must not call the list. The
// list becomes the parent and deletes the model.
ZelListModel::ZelListModel(CZelListCtrl& list) : QAbstractTableModel(&list), m_list(list) {}

int ZelListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent would be a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : m_rowCount;
}

int ZelListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant ZelListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    switch (role) {
        case Qt::DisplayRole:
            return ZText::ToQ(m_list.GetItemTextUtf8(index.row(), index.column()));
        case Qt::DecorationRole: {
            const ZImageList* images = m_list.GetImageList();
            if (images == nullptr)
                return {};
            const ZBitmap* picture =
                images->GetImage(m_list.GetItemImage(index.row(), index.column()));
            if (picture == nullptr || picture->IsEmpty())
                return {};
            // The image list outlives the painting that reads the picture.
            return QImage(reinterpret_cast<const uchar*>(picture->pixels.data()), picture->width,
                          picture->height, picture->width * 4, QImage::Format_ARGB32);
        }
        case Qt::TextAlignmentRole: {
            const int format = m_columns[static_cast<size_t>(index.column())].format;
            const Qt::Alignment alignment =
                format == CZelHeaderColumn::kFormatRight    ? Qt::AlignRight
                : format == CZelHeaderColumn::kFormatCenter ? Qt::AlignHCenter
                                                            : Qt::AlignLeft;
            return static_cast<int>(alignment | Qt::AlignVCenter);
        }
        case Qt::ForegroundRole:
        case Qt::BackgroundRole: {
            // The drop highlight replaces the cell's own colours across the whole row, so the list
            // is not asked for them.
            if (index.row() == m_list.GetDropHighlight()) {
                const QPalette palette = m_list.palette();
                return QBrush(role == Qt::BackgroundRole ? palette.highlight().color()
                                                         : palette.highlightedText().color());
            }
            const IListSource::CellColors colors =
                m_list.GetCellColors(index.row(), index.column());
            return QBrush(role == Qt::BackgroundRole ? ZQtDC::ToQColor(colors.background, 1)
                                                     : ZQtDC::ToQColor(colors.text, 0));
        }
        default:
            return {};
    }
}

QVariant ZelListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Row headings and sections out of range are left to Qt's base class, which keeps the index
    // into m_columns valid below.
    if (orientation != Qt::Horizontal || section < 0 ||
        section >= static_cast<int>(m_columns.size()))
        return QAbstractTableModel::headerData(section, orientation, role);
    const Column& column = m_columns[static_cast<size_t>(section)];
    if (role == Qt::DisplayRole)
        return ZText::ToQ(column.caption);
    if (role == Qt::TextAlignmentRole) {
        const Qt::Alignment alignment =
            column.format == CZelHeaderColumn::kFormatRight    ? Qt::AlignRight
            : column.format == CZelHeaderColumn::kFormatCenter ? Qt::AlignHCenter
                                                               : Qt::AlignLeft;
        return static_cast<int>(alignment | Qt::AlignVCenter);
    }
    return {};
}

int ZelListModel::InsertColumn(int column, const std::string& caption, int format) {
    column = std::clamp(column, 0, static_cast<int>(m_columns.size()));
    beginInsertColumns({}, column, column);
    m_columns.insert(m_columns.begin() + column, Column{caption, format});
    for (auto& row : m_texts) {
        // Stored texts must shift along with their columns. Inserting at 1 turns {a, b} into {a,
        // empty, b}; inserting at 2 leaves the row alone, as a missing cell already reads as
        // having no text.
        if (static_cast<int>(row.size()) > column)
            row.insert(row.begin() + column, std::string());
    }
    endInsertColumns();
    return column;
}

void ZelListModel::RemoveColumn(int column) {
    if (column < 0 || column >= static_cast<int>(m_columns.size()))
        return;
    beginRemoveColumns({}, column, column);
    m_columns.erase(m_columns.begin() + column);
    for (auto& row : m_texts) {
        // Without this the texts to the right would show up under the wrong headings: removing
        // column 1 from {a, b, c} leaves {a, c}.
        if (static_cast<int>(row.size()) > column)
            row.erase(row.begin() + column);
    }
    endRemoveColumns();
}

// Text storage is created at the first stored text or inserted row. A virtual list that just sets
// its row count never pays for one vector per row.
void ZelListModel::MakeTexts() {
    if (static_cast<int>(m_texts.size()) != m_rowCount)
        m_texts.resize(static_cast<size_t>(m_rowCount));
}

// Rows come and go at the end, and Qt's ranges are inclusive: growing from 3 to 5 announces rows 3
// to 4, shrinking from 5 to 2 removes rows 2 to 4. An unchanged count signals nothing, so changed
// contents need a refresh of their own.
void ZelListModel::SetRowCount(int count) {
    const int current = m_rowCount;
    count = std::max(count, 0);
    if (count > current) {
        beginInsertRows({}, current, count - 1);
        m_rowCount = count;
        if (!m_texts.empty())
            m_texts.resize(static_cast<size_t>(count));
        endInsertRows();
    } else if (count < current) {
        beginRemoveRows({}, count, current - 1);
        m_rowCount = count;
        if (m_texts.size() > static_cast<size_t>(count))
            m_texts.resize(static_cast<size_t>(count));
        endRemoveRows();
    }
}

int ZelListModel::InsertRow(int row) {
    row = std::clamp(row, 0, m_rowCount);
    // Has to come before the insertion: the position is valid in m_texts only when it has an entry
    // for every existing row.
    MakeTexts();
    beginInsertRows({}, row, row);
    m_texts.insert(m_texts.begin() + row, std::vector<std::string>());
    ++m_rowCount;
    endInsertRows();
    return row;
}

// Null means that no text was ever stored there, also for a valid row. The pointer leads into
// m_texts and is good only until rows, columns or texts change.
const std::string* ZelListModel::StoredText(int row, int column) const {
    if (row < 0 || row >= static_cast<int>(m_texts.size()) || column < 0)
        return nullptr;
    const auto& texts = m_texts[static_cast<size_t>(row)];
    return column < static_cast<int>(texts.size()) ? &texts[static_cast<size_t>(column)] : nullptr;
}

bool ZelListModel::SetStoredText(int row, int column, const std::string& text) {
    if (row < 0 || row >= m_rowCount || column < 0 || column >= static_cast<int>(m_columns.size()))
        return false;
    MakeTexts();
    auto& texts = m_texts[static_cast<size_t>(row)];
    // Rows grow as needed: storing column 2 in an empty row makes three entries, the first two
    // empty.
    if (static_cast<int>(texts.size()) <= column)
        texts.resize(static_cast<size_t>(column) + 1);
    texts[static_cast<size_t>(column)] = text;
    RefreshRows(row, row);
    return true;
}

void ZelListModel::RefreshRows(int first, int last) {
    if (first < 0 || m_columns.empty() || first >= m_rowCount)
        return;
    // An end past the last row is cut back: rows 8 to 20 of a 10 row list announce 8 to 9. A start
    // outside the list is ignored above, which also makes RefreshAll harmless on an empty list.
    last = std::min(last, m_rowCount - 1);
    emit dataChanged(index(first, 0), index(last, static_cast<int>(m_columns.size()) - 1));
}

void ZelListModel::RefreshAll() {
    RefreshRows(0, m_rowCount - 1);
}

std::string ZelListModel::GetCaption(int column) const {
    return column >= 0 && column < static_cast<int>(m_columns.size())
               ? m_columns[static_cast<size_t>(column)].caption
               : std::string();
}

int ZelListModel::GetFormat(int column) const {
    return column >= 0 && column < static_cast<int>(m_columns.size())
               ? m_columns[static_cast<size_t>(column)].format
               : CZelHeaderColumn::kFormatLeft;
}
