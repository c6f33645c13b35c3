#pragma once

#include <QFrame>
#include <QPointer>

class QPixmap;
class QVBoxLayout;

namespace torvane {

class IApplicationController;
class PageHeaderView;

// A page of the main window: the page header (at most 70 pixels high) above
// one content widget. A page hands its header to every view it holds.
class TorvanePage : public QFrame {
    Q_OBJECT
public:
    // The context only goes on to the header; subclasses keep their own copy.
    TorvanePage(IApplicationController* context, QWidget* parent);
    ~TorvanePage() override;

    virtual void setHeader(const QPixmap& icon, const QString& title);
    // Deletes the content set before at once, then shows the widget under the header.
    virtual void setContentWidget(QWidget* widget);
    PageHeaderView* header() const;

private:
    QVBoxLayout* m_layout;
    PageHeaderView* m_header;
    QPointer<QWidget> m_content;
};

} // namespace torvane
