#include "pages/troublecodes/dtcdatabasetableviewmodel.h"

#include "services/text/textids.h"
#include "services/text/textlookup.h"

namespace torvane {

namespace {

QString paddedCell(const QString& text)
{
    return QLatin1Char(' ') + text + QLatin1Char(' ');
}

} // namespace

DtcDatabaseTableViewModel::DtcDatabaseTableViewModel(QObject* parent)
    : QAbstractTableModel(parent)
{
    for (auto& starts : m_foldedStarts)
        starts = {0};
}

DtcDatabaseTableViewModel::~DtcDatabaseTableViewModel() = default;

void DtcDatabaseTableViewModel::setItems(const Items& items)
{
    clear();
    int count = 0;
    for (const auto& item : items)
        count += item ? 1 : 0;
    if (count == 0)
        return;
    std::array<qsizetype, kColumnCount> lengths{};
    for (const auto& item : items) {
        if (item) {
            lengths[0] += item->code.size() + 2;
            lengths[1] += item->system.size() + 2;
            lengths[2] += item->manufacturer.size() + 2;
            lengths[3] += item->description.size() + 2;
        }
    }
    beginAddRows(count);
    for (int column = 0; column < kColumnCount; ++column) {
        m_cells[column].reserve(count);
        m_folded[column].reserve(lengths[column]);
        m_foldedStarts[column].reserve(count + 1);
    }
    for (const auto& item : items) {
        if (item)
            addRow(item->code, item->manufacturer, item->system, item->description);
    }
    endAddRows();
}

void DtcDatabaseTableViewModel::clear()
{
    beginResetModel();
    for (int column = 0; column < kColumnCount; ++column) {
        m_cells[column].clear();
        m_folded[column].clear();
        m_foldedStarts[column] = {0};
    }
    endResetModel();
}

void DtcDatabaseTableViewModel::beginAddRows(int count)
{
    const int first = rowCount();
    beginInsertRows(QModelIndex(), first, first + count - 1);
}

void DtcDatabaseTableViewModel::addRow(const QString& code, const QString& manufacturer, const QString& system,
                                       const QString& description)
{
    const QString* const texts[kColumnCount] = {&code, &system, &manufacturer, &description};
    for (int column = 0; column < kColumnCount; ++column) {
        QString cell = paddedCell(*texts[column]);
        // Folded when the block ends, all at once.
        m_folded[column].append(cell);
        m_foldedStarts[column].append(m_folded[column].size());
        m_cells[column].append(std::move(cell));
    }
}

void DtcDatabaseTableViewModel::endAddRows()
{
    // Folding again what was folded before changes nothing.
    for (int column = 0; column < kColumnCount; ++column) {
        QString& folded = m_folded[column];
        const qsizetype length = folded.size();
        folded = std::move(folded).toCaseFolded();
        if (folded.size() == length)
            continue;
        // A character whose folding is longer: the rows' starts move.
        folded.clear();
        for (int row = 0; row < rowCount(); ++row) {
            folded.append(m_cells[column].at(row).toCaseFolded());
            m_foldedStarts[column][row + 1] = folded.size();
        }
    }
    endInsertRows();
}

int DtcDatabaseTableViewModel::rowCount(const QModelIndex& parent) const
{
    // A table: no row has children.
    return parent.isValid() ? 0 : static_cast<int>(m_cells[0].size());
}

int DtcDatabaseTableViewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant DtcDatabaseTableViewModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    return m_cells[index.column()].at(index.row());
}

QVariant DtcDatabaseTableViewModel::headerData(int section, Qt::Orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
    case 0:
        return paddedCell(torvane::tr(TXT_Code));
    case 1:
        return paddedCell(torvane::tr(TXT_System));
    case 2:
        return paddedCell(torvane::tr(TXT_Manufacturer));
    case 3:
        return paddedCell(torvane::tr(TXT_Description));
    default:
        return QString();
    }
}

} // namespace torvane
