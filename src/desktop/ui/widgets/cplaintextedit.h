#pragma once

#include <QPlainTextEdit>
#include <QString>

namespace torvane {

// A plain-text editor that shows a message in place of its text while the
// message is not empty.
class CPlainTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CPlainTextEdit(QWidget* parent);
    ~CPlainTextEdit() override;

    // Does not repaint by itself.
    void setMessage(const QString& message);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_message;
};

} // namespace torvane
