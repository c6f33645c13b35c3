#pragma once

#include <QDialog>
#include <QPointer>

class QPixmap;
class QVBoxLayout;

namespace torvane {

class ViewHeader;

// A secondary window of the program: modal, titled with the application's
// name, with a close button and no context help, a 70-pixel header strip
// (logo and title) above one content widget.
class Dialog : public QDialog {
    Q_OBJECT
public:
    // headerBottomLine: whether the header ends in a dark line (and a
    // one-pixel bottom margin).
    Dialog(QWidget* parent, bool headerBottomLine);
    ~Dialog() override;

    // Closes the dialog with result 0: its Close, Cancel and Skip buttons and
    // its success paths.
    virtual void dismiss();

    // Deletes the content set before at once, then shows the widget under the header.
    void setContentWidget(QWidget* widget);
    void setHeader(const QPixmap& logo, const QString& title);

private:
    ViewHeader* m_header;
    QPointer<QWidget> m_content;
    QVBoxLayout* m_layout;
};

} // namespace torvane
