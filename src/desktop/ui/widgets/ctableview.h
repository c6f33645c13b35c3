#pragma once

#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <QTableView>

namespace torvane {

// A table that can paint a message over its rows and that lets go of its
// model while hidden: a hidden table does no work for a model that changes
// (the trouble-code database has thousands of rows), and shows the same row
// on top again when it comes back. A cell whose text its column cuts shows
// the whole text as its tool tip.
class CTableView : public QTableView {
    Q_OBJECT
public:
    explicit CTableView(QWidget* parent);
    ~CTableView() override;

    // Empty removes the message. Does not repaint by itself.
    void setMessage(const QString& message);
    // Remembers the model; with sorting on, the current sort is applied to it.
    void setModel(QAbstractItemModel* model) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    // Attaches a model and deletes the selection model it replaced: the view
    // makes a new one for every model and would keep the old as a child.
    void attachModel(QAbstractItemModel* model);

    QString m_message;
    // Not owned; a model deleted while the table is hidden is not attached again.
    QPointer<QAbstractItemModel> m_model;
    QPersistentModelIndex m_topIndex;
};

} // namespace torvane
