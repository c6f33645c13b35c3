#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

#include "ui/records/itemviewmodelfactory.h"

namespace torvane {

// The built-in trouble-code table as a flat table of four columns: Code,
// System, Manufacturer, Description. The rows are kept column by column, each
// text with one space before and after it, so a filter pattern that begins or
// ends with a space matches only at the start or the end of a value.
// Display role only.
class DtcDatabaseTableViewModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using Items = std::vector<std::shared_ptr<TroubleCodeItemViewModel>>;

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

private:
    QList<QString> m_codes;
    QList<QString> m_manufacturers;
    QList<QString> m_systems;
    QList<QString> m_descriptions;
};

} // namespace torvane
