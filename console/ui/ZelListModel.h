#pragma once

#include <QAbstractTableModel>

#include <string>
#include <vector>

class CZelListCtrl;

// The item model under a list control: it copies no rows. Each cell's text and colours are
// asked of the list when the view draws the cell, so only visible cells are asked for; texts a
// list sets row by row are kept here.
class ZelListModel : public QAbstractTableModel {
public:
    explicit ZelListModel(CZelListCtrl& list);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    int InsertColumn(int column, const std::string& caption, int format);
    void RemoveColumn(int column);
    // Rows are added or removed at the end, so the selection of the others stays.
    void SetRowCount(int count);
    int InsertRow(int row);
    // The text a list set for the cell, or null.
    const std::string* StoredText(int row, int column) const;
    bool SetStoredText(int row, int column, const std::string& text);
    void RefreshRows(int first, int last);
    // The column's caption and alignment (CZelHeaderColumn's format), empty and left past the end.
    std::string GetCaption(int column) const;
    int GetFormat(int column) const;
    void RefreshAll();

private:
    struct Column {
        std::string caption;
        int format;
    };

    // The rows' texts exist once a text was set or a row inserted; a virtual list's rows take
    // no room here (a passing list holds hundreds of thousands).
    void MakeTexts();

    CZelListCtrl& m_list;
    std::vector<Column> m_columns;
    int m_rowCount = 0;
    std::vector<std::vector<std::string>>
        m_texts;  // per row, by list column; empty, or one entry a row
};
