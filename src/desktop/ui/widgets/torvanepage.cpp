/*
 * Stacks a page header over one replaceable content widget in a vertical layout without margins.
 * The constructor builds the header; setHeader passes icon and title on to it, and
 * setContentWidget swaps what lies below.
 */
#include "ui/widgets/torvanepage.h"

#include <QVBoxLayout>

#include "ui/widgets/pageheaderview.h"

namespace torvane {

namespace {

constexpr int kHeaderHeight = 70;

} // namespace

TorvanePage::TorvanePage(IApplicationController* context, QWidget* parent)
    : QFrame(parent)
    , m_layout(new QVBoxLayout(this))
    , m_header(new PageHeaderView(context, this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->setAlignment(Qt::AlignTop);
    m_header->setMaximumHeight(kHeaderHeight);
    m_layout->addWidget(m_header);
}

TorvanePage::~TorvanePage() = default;

void TorvanePage::setHeader(const QPixmap& icon, const QString& title)
{
    m_header->setHeader(icon, title);
}

void TorvanePage::setContentWidget(QWidget* widget)
{
    // The guarded pointer turns null if the old content was destroyed elsewhere, so nothing is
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

PageHeaderView* TorvanePage::header() const
{
    return m_header;
}

} // namespace torvane
