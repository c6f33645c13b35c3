#pragma once

#include <QAbstractTableModel>
#include <QSize>
#include <QString>

#include <array>
#include <deque>

#include "pages/troubleshoot/datalogviewmodel.h"

namespace torvane {

// The adapter data log's rows as its table shows them: time, direction and
// data, each text with one space before and after it and the size hint of a
// tree row of that text (CTreeWidgetItem's), in the order of the log.
// Display and size-hint roles. The header gives the column labels and, as
// CTreeView::ContentsWidthRole, the widest size hint of each column since
// the rows were last replaced as a whole: the columns fit their contents
// without the tree measuring its rows.
class DataLogTableViewModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { TimeColumn, DirectionColumn, DataColumn, ColumnCount };

    explicit DataLogTableViewModel(QObject* parent);
    ~DataLogTableViewModel() override;

    // The log's change since the last one: its first `dropped` rows left it
    // and `added` came at its end. As many rows leaving as coming (a full
    // log) is one change of every row's data, the rows keeping their number:
    // a tree lays all its rows out again after a row is removed or inserted.
    // Otherwise the rows that left are removed from the top at once and the
    // new ones inserted at the end at once; when every row goes, the rows
    // are replaced in one reset.
    void update(const DataLogViewModel::Items& added, int dropped);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Row {
        std::array<QString, ColumnCount> texts;
        std::array<QSize, ColumnCount> hints;
    };

    // Appends the rows and widens the columns that need it; whether one did.
    bool append(const DataLogViewModel::Items& items);

    std::deque<Row> m_rows;
    std::array<int, ColumnCount> m_widest{};
};

} // namespace torvane
