#pragma once

#include <QString>
#include <QTreeWidget>

namespace torvane {

// A tree that can paint a message over the area under its header. A cell
// whose text is cut to its column (drawn with an ellipsis) shows its whole
// text as its tool tip, unless the row gives that cell a tool tip of its own.
class CTreeWidget : public QTreeWidget {
    Q_OBJECT
public:
    explicit CTreeWidget(QWidget* parent);
    ~CTreeWidget() override;

    // Empty removes the message. A change repaints the view.
    void setMessage(const QString& message);
    QString message() const { return m_message; }

    // Whether the cell's text is drawn cut (itemTextCut).
    bool cutsText(const QModelIndex& index) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    QString m_message;
};

} // namespace torvane
