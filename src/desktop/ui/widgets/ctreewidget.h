#pragma once

#include <QString>
#include <QTreeWidget>

namespace torvane {

// A tree that can paint a message over the area under its header.
class CTreeWidget : public QTreeWidget {
    Q_OBJECT
public:
    explicit CTreeWidget(QWidget* parent);
    ~CTreeWidget() override;

    // Empty removes the message. A change repaints the view.
    void setMessage(const QString& message);
    QString message() const { return m_message; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_message;
};

} // namespace torvane
