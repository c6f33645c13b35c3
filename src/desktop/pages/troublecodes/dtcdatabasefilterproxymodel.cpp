/*
 * Filters and sorts the trouble-code rows on texts the table model has already padded and
 * case-folded, so testing a cell is a plain substring search. setFilter decides whether the new
 * text can only shrink the shown set, stores the pattern and forces one rebuild, during which the
 * base class puts the source rows to filterAcceptsRow. With a different kind of source model
 * m_table is null and the base class decides instead.
 */
#include "pages/troublecodes/dtcdatabasefilterproxymodel.h"

#include "pages/troublecodes/dtcdatabasetableviewmodel.h"

namespace torvane {

DtcDatabaseFilterProxyModel::DtcDatabaseFilterProxyModel(QObject* parent)
    : QSortFilterProxyModel(parent)
{
}

DtcDatabaseFilterProxyModel::~DtcDatabaseFilterProxyModel() = default;

void DtcDatabaseFilterProxyModel::setSourceModel(QAbstractItemModel* sourceModel)
{
    // Set before the base class takes the source, because filterAcceptsRow and lessThan read
    // m_table as soon as rows are mapped.
    m_table = qobject_cast<DtcDatabaseTableViewModel*>(sourceModel);
    QSortFilterProxyModel::setSourceModel(sourceModel);
}

void DtcDatabaseFilterProxyModel::setFilter(const QString& text, int column)
{
    QString folded = DtcDatabaseTableViewModel::foldedCase(text);
    // Another case of the same text keeps the same rows.
    const bool sameRows = folded == m_folded && column == m_column;
    m_text = text;
    if (sameRows)
        return;
    // After "p01", the text "p012" on the same column is narrower; "p02", or a first text, is not
    // and has each source row tested.
    const bool narrower = m_table && column == m_column && !m_folded.isEmpty() && folded.contains(m_folded);
    if (narrower) {
        // Only a row that holds the previous text can hold this one.
        m_pass.assign(m_table->rowCount(), 0);
        // The mapping still stands for the previous filter here, so this loop must run before
        // m_folded and m_column change.
        const int shown = rowCount();
        for (int row = 0; row < shown; ++row) {
            const int sourceRow = mapToSource(index(row, 0)).row();
            if (sourceRow >= 0 && sourceRow < static_cast<int>(m_pass.size()))
                m_pass[sourceRow] = matches(sourceRow, folded, column) ? 1 : 0;
        }
    }
    m_folded = std::move(folded);
    m_column = column;
    // One layout change for the whole new set of rows; the row count builds
    // it at once, while the pass's answers hold.
    m_inPass = narrower;
    invalidate();
    rowCount();
    // Back to direct tests: a row inserted later has no entry in m_pass and would be rejected.
    m_inPass = false;
    m_pass.clear();
}

bool DtcDatabaseFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (!m_table || sourceParent.isValid())
        return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
    if (m_inPass)
        return sourceRow >= 0 && sourceRow < static_cast<int>(m_pass.size()) && m_pass[sourceRow] != 0;
    return matches(sourceRow, m_folded, m_column);
}

bool DtcDatabaseFilterProxyModel::matches(int sourceRow, const QString& folded, int column) const
{
    if (folded.isEmpty())
        return true;
    if (column == kAllColumns) {
        for (int each = 0; each < DtcDatabaseTableViewModel::kColumnCount; ++each) {
            if (m_table->foldedText(sourceRow, each).contains(folded))
                return true;
        }
        return false;
    }
    if (column < 0 || column >= DtcDatabaseTableViewModel::kColumnCount)
        return false;
    return m_table->foldedText(sourceRow, column).contains(folded);
}

bool DtcDatabaseFilterProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    if (!m_table || left.model() != m_table || right.model() != m_table || sortRole() != Qt::DisplayRole ||
        sortCaseSensitivity() != Qt::CaseSensitive || isSortLocaleAware() || left.column() != right.column())
        return QSortFilterProxyModel::lessThan(left, right);
    return m_table->cellText(left.row(), left.column()) < m_table->cellText(right.row(), right.column());
}

} // namespace torvane
