#include "pages/troublecodes/dtcdatabasetableviewmodel.h"

#include "services/text/textids.h"
#include "services/text/textlookup.h"

namespace torvane {

namespace {

constexpr int kColumns = 4;

QString paddedCell(const QString& text)
{
    return QLatin1Char(' ') + text + QLatin1Char(' ');
}

} // namespace

DtcDatabaseTableViewModel::DtcDatabaseTableViewModel(QObject* parent)
    : QAbstractTableModel(parent)
{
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
    beginAddRows(count);
    m_codes.reserve(count);
    m_manufacturers.reserve(count);
    m_systems.reserve(count);
    m_descriptions.reserve(count);
    for (const auto& item : items) {
        if (item)
            addRow(item->code, item->manufacturer, item->system, item->description);
    }
    endAddRows();
}

void DtcDatabaseTableViewModel::clear()
{
    beginResetModel();
    m_codes.clear();
    m_manufacturers.clear();
    m_systems.clear();
    m_descriptions.clear();
    endResetModel();
}

void DtcDatabaseTableViewModel::beginAddRows(int count)
{
    const int first = static_cast<int>(m_codes.size());
    beginInsertRows(QModelIndex(), first, first + count - 1);
}

void DtcDatabaseTableViewModel::addRow(const QString& code, const QString& manufacturer, const QString& system,
                                       const QString& description)
{
    m_codes.append(paddedCell(code));
    m_manufacturers.append(paddedCell(manufacturer));
    m_systems.append(paddedCell(system));
    m_descriptions.append(paddedCell(description));
}

void DtcDatabaseTableViewModel::endAddRows()
{
    endInsertRows();
}

int DtcDatabaseTableViewModel::rowCount(const QModelIndex& parent) const
{
    // A table: no row has children.
    return parent.isValid() ? 0 : static_cast<int>(m_codes.size());
}

int DtcDatabaseTableViewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant DtcDatabaseTableViewModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const qsizetype row = index.row();
    switch (index.column()) {
    case 0:
        return m_codes.at(row);
    case 1:
        return m_systems.at(row);
    case 2:
        return m_manufacturers.at(row);
    case 3:
        return m_descriptions.at(row);
    default:
        return {};
    }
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
