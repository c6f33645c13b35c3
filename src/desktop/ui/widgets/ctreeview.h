#pragma once

#include <QString>
#include <QTreeView>

namespace torvane {

// A tree over a model of its own, for a long flat table whose rows have one
// height (uniformRowHeights) and no editors: like CTreeWidget it can paint a
// message over the area under its header, and it keeps the cost of a change
// to what is in view, where Qt's tree costs a pass over every row.
// - A column sized to its contents takes the width its model gives as the
//   column's header data of ContentsWidthRole, when the model gives one: the
//   model knows its widest cell as its rows come, where the tree would ask up
//   to a thousand rows for their size each time it fits the columns.
// - A change of the data of many rows is passed on for the rows in view
//   alone (and for the first row, whose height every row takes): a row out
//   of view keeps nothing of its data in the tree, and Qt works out the area
//   of a change by looking each of its rows up among all rows.
class CTreeView : public QTreeView {
    Q_OBJECT
public:
    // The header data role (horizontal, int) of a column's contents width.
    static constexpr int ContentsWidthRole = Qt::UserRole + 1;

    explicit CTreeView(QWidget* parent);
    ~CTreeView() override;

    // Empty removes the message. A change repaints the view.
    void setMessage(const QString& message);
    QString message() const { return m_message; }

    int sizeHintForColumn(int column) const override;

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_message;
};

} // namespace torvane
