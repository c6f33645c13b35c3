#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <memory>
#include <vector>

#include "ui/records/itemviewmodelfactory.h"

namespace torvane {

// The built-in trouble-code table as a flat table of four columns: Code,
// System, Manufacturer, Description. The rows are kept column by column, each
// text with one space before and after it, so a filter pattern that begins or
// ends with a space matches only at the start or the end of a value. Each
// column's texts are also kept case-folded end to end in one string, for the
// filter. Display role only.
class DtcDatabaseTableViewModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using Items = std::vector<std::shared_ptr<TroubleCodeItemViewModel>>;
    static constexpr int kColumnCount = 4;

    explicit DtcDatabaseTableViewModel(QObject* parent);
    ~DtcDatabaseTableViewModel() override;

    // Replaces every row: one model reset, then one block insertion of all
    // the items (none for an empty list).
    void setItems(const Items& items);

    void clear();
    void beginAddRows(int count);
    void addRow(const QString& code, const QString& manufacturer, const QString& system, const QString& description);
    void endAddRows();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The simple case folding of Unicode, character by character: the
    // filter's texts and its pattern are folded alike, and keep their
    // length.
    static QString foldedCase(QString text);

    // A cell's text as shown (padded), and the same case-folded; row and
    // column must be in range.
    const QString& cellText(int row, int column) const { return m_cells[column].at(row); }
    QStringView foldedText(int row, int column) const
    {
        const qsizetype start = m_foldedStarts[column][row];
        return QStringView(m_folded[column]).sliced(start, m_foldedStarts[column][row + 1] - start);
    }

private:
    // Column by column: Code, System, Manufacturer, Description.
    std::array<QList<QString>, kColumnCount> m_cells;
    // A column's folded texts one after another, and where each row's starts
    // (one more entry than rows: the end).
    std::array<QString, kColumnCount> m_folded;
    std::array<QList<qsizetype>, kColumnCount> m_foldedStarts;
};

} // namespace torvane
