/*
 * Builds a dialog's frame: a vertical layout without margins, a header of fixed height at the top
 * and one replaceable content widget below it. setContentWidget can be called again with another
 * widget, or with null to leave the header alone.
 */
#include "ui/widgets/dialog.h"

#include <QCoreApplication>
#include <QVBoxLayout>

#include "ui/widgets/viewheader.h"

namespace torvane {

namespace {

constexpr int kHeaderHeight = 70;

} // namespace

Dialog::Dialog(QWidget* parent, bool headerBottomLine)
    : QDialog(parent)
    , m_header(new ViewHeader(this, headerBottomLine))
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->setAlignment(Qt::AlignTop);
    setWindowTitle(QCoreApplication::applicationName());
    setModal(true);
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::CustomizeWindowHint |
                   Qt::WindowCloseButtonHint);
    m_header->setFixedHeight(kHeaderHeight);
    m_layout->addWidget(m_header);
}

Dialog::~Dialog() = default;

void Dialog::dismiss()
{
    done(0);
}

void Dialog::setContentWidget(QWidget* widget)
{
    // The QPointer turns null when the old content has been deleted elsewhere, so it is not
    // deleted twice.
    if (m_content) {
        m_layout->removeWidget(m_content);
        delete m_content;
    }
    m_content = widget;
    if (widget) {
        widget->setParent(this);
        m_layout->addWidget(widget);
    }
}

void Dialog::setHeader(const QPixmap& logo, const QString& title)
{
    m_header->setHeader(logo, title);
}

} // namespace torvane
