/*
 * Keeps the data log's rows ready for display, with their padded texts and size hints worked out
 * once, when a row arrives. update() applies a change of the log and picks the cheapest
 * notification for the view; append() does the measuring and tracks the widest hint of each
 * column. The tree then reads stored values through data() and headerData(), with no measuring on
 * its side.
 */
#include "pages/troubleshoot/datalogtableviewmodel.h"

#include <QFont>
#include <QFontMetrics>

#include <algorithm>
#include <cstddef>

#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/widgets/ctreeview.h"
#include "ui/widgets/ctreewidgetitem.h"

namespace torvane {

namespace {

QString padded(const QString& text)
{
    return QLatin1Char(' ') + text + QLatin1Char(' ');
}

} // namespace

DataLogTableViewModel::DataLogTableViewModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

DataLogTableViewModel::~DataLogTableViewModel() = default;

// Sends no notification itself: update() must call it between the matching begin and end calls or
// emit the change afterwards.
bool DataLogTableViewModel::append(const DataLogViewModel::Items& items)
{
    // Measured in the font a tree row's size hint is measured in.
    const QFontMetrics metrics{QFont()};
    bool widened = false;
    for (const auto& item : items) {
        Row row{{padded(item->time), padded(item->direction), padded(item->data)}, {}};
        for (std::size_t column = 0; column < row.texts.size(); ++column) {
            row.hints[column] = CTreeWidgetItem::sizeHintForTextWidth(metrics.horizontalAdvance(row.texts[column]));
            // The widths only grow here. A wide row that leaves the log does not narrow its column
            // until update() resets the rows.
            if (row.hints[column].width() > m_widest[column]) {
                m_widest[column] = row.hints[column].width();
                widened = true;
            }
        }
        m_rows.push_back(std::move(row));
    }
    return widened;
}

void DataLogTableViewModel::update(const DataLogViewModel::Items& added, int dropped)
{
    const int before = rowCount();
    const int count = static_cast<int>(added.size());
    // Tested before the in-place case: with 3 rows, 3 dropped and 3 added, nothing old remains, so
    // this branch also starts the widths afresh. The result of append() is not needed, since a
    // reset makes the view read the header again.
    if (before > 0 && dropped >= before) {
        // The columns fit the new rows alone.
        beginResetModel();
        m_rows.clear();
        m_widest = {};
        append(added);
        endResetModel();
        return;
    }
    // An empty table turns any drop count into 0, so the row ranges below stay valid.
    dropped = std::clamp(dropped, 0, before);
    bool widened = false;
    // With 10,000 rows, 3 dropped and 3 added, the old row 3 becomes row 0 and the count stays the
    // same, but every row now shows other data, so the whole range is announced.
    if (dropped > 0 && dropped == count) {
        m_rows.erase(m_rows.begin(), m_rows.begin() + dropped);
        widened = append(added);
        emit dataChanged(index(0, 0), index(before - 1, ColumnCount - 1), {Qt::DisplayRole, Qt::SizeHintRole});
    } else {
        // With 5 rows, 2 dropped and 3 added, rows 0 to 1 are removed, 3 remain, and the new ones
        // are inserted as rows 3 to 5.
        if (dropped > 0) {
            beginRemoveRows(QModelIndex(), 0, dropped - 1);
            m_rows.erase(m_rows.begin(), m_rows.begin() + dropped);
            endRemoveRows();
        }
        if (count > 0) {
            const int first = rowCount();
            beginInsertRows(QModelIndex(), first, first + count - 1);
            widened = append(added);
            endInsertRows();
        }
    }
    // Sent after the row changes are complete, so that a view reading the new widths finds the
    // model consistent.
    if (widened)
        emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

QModelIndex DataLogTableViewModel::index(int row, int column, const QModelIndex& parent) const
{
    // Asked for every row each time the tree lays its rows out: checked here
    // rather than through the virtual row and column counts.
    if (parent.isValid() || row < 0 || column < 0 || static_cast<std::size_t>(row) >= m_rows.size() ||
        column >= ColumnCount)
        return {};
    return createIndex(row, column);
}

int DataLogTableViewModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int DataLogTableViewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant DataLogTableViewModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount)
        return {};
    const Row& row = m_rows[static_cast<std::size_t>(index.row())];
    const auto column = static_cast<std::size_t>(index.column());
    if (role == Qt::DisplayRole)
        return row.texts[column];
    if (role == Qt::SizeHintRole)
        return row.hints[column];
    return {};
}

QVariant DataLogTableViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    if (role == CTreeView::ContentsWidthRole)
        return m_widest[static_cast<std::size_t>(section)];
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
    case TimeColumn:
        return padded(torvane::tr(TXT_Timestamp));
    case DirectionColumn:
        return padded(torvane::tr(TXT_Direction));
    // The range check above leaves only the data column for this case.
    default:
        return padded(torvane::tr(TXT_Data));
    }
}

Qt::ItemFlags DataLogTableViewModel::flags(const QModelIndex& index) const
{
    // The table is flat, and telling the view so spares it asking each row for children.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

} // namespace torvane
