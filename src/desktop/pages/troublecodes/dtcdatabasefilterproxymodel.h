#pragma once

#include <QSortFilterProxyModel>
#include <QString>

#include <vector>

namespace torvane {

class DtcDatabaseTableViewModel;

// Sorts and filters the trouble-code table. The filter is a plain text, held
// by this class (the base class's pattern and key column stay unused): a row
// shows when the text of its cell in the filter column, or of any cell for
// kAllColumns, holds the filter text regardless of case. A new filter
// replaces the shown rows in one layout change rather than range by range,
// and a text that extends the previous one on the same column tests only the
// rows shown. Sorting compares the cell texts directly, in the base class's
// order (case-sensitive, not locale-aware). Over any other source model, or
// with other sort settings, the base class's filtering and sorting apply.
class DtcDatabaseFilterProxyModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    static constexpr int kAllColumns = -1;

    explicit DtcDatabaseFilterProxyModel(QObject* parent);
    ~DtcDatabaseFilterProxyModel() override;

    void setSourceModel(QAbstractItemModel* sourceModel) override;

    // An empty text shows every row; a column out of range shows none unless
    // the text is empty.
    void setFilter(const QString& text, int column);
    const QString& filterText() const { return m_text; }
    int filterColumn() const { return m_column; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    bool matches(int sourceRow, const QString& folded, int column) const;

    DtcDatabaseTableViewModel* m_table = nullptr;
    QString m_text;
    QString m_folded;
    int m_column = 0;
    // While a narrowing pass rebuilds the rows: its answer per source row.
    std::vector<char> m_pass;
    bool m_inPass = false;
};

} // namespace torvane
