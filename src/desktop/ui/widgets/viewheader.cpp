/*
 * Shows an icon and a title over a gradient that is kept as a ready pixmap. The constructor makes
 * the labels and queues setUp, which lays them out and paints the first background; resizeEvent
 * replaces the pixmap for a new size, and paintEvent only copies it. setHeader works before setUp
 * has run, because the labels exist from construction on.
 */
#include "ui/widgets/viewheader.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>
#include <QTimer>

#include "ui/style/fonts.h"

namespace torvane {

namespace {

constexpr int kMargin = 15;
constexpr int kIconSpacing = 15;

} // namespace

ViewHeader::ViewHeader(QWidget* parent, bool bottomLine)
    : QWidget(parent)
    , m_icon(new QLabel(this))
    , m_title(new QLabel(this))
    , m_bottomLine(bottomLine)
{
    m_icon->setObjectName(QStringLiteral("icon"));
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setTextFormat(Qt::PlainText);
    // Qt drops the queued call if the header is destroyed before the event loop reaches it.
    QTimer::singleShot(0, this, &ViewHeader::setUp);
}

ViewHeader::~ViewHeader() = default;

void ViewHeader::setHeader(const QPixmap& icon, const QString& title)
{
    m_icon->setPixmap(icon);
    m_title->setText(title.toUpper());
}

QPixmap ViewHeader::paintBackground(const QSize& size, bool bottomLine)
{
    // A painter cannot work on a null pixmap, so a size such as 0 by 40 returns before one is
    // made.
    if (size.isEmpty())
        return {};
    QPixmap picture(size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 0, size.height());
    gradient.setColorAt(0, QColor(23, 46, 105));
    // White titles read at 4.5:1 or more down to the band's lower edge.
    gradient.setColorAt(1, QColor(59, 108, 180));
    painter.fillRect(QRect(QPoint(0, 0), size), gradient);
    // Rows count from 0: a strip 70 pixels high gets its line at y = 69, in the painter's default
    // black.
    if (bottomLine)
        painter.drawLine(0, size.height() - 1, size.width(), size.height() - 1);
    return picture;
}

void ViewHeader::setUp()
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(kMargin, 1, kMargin, m_bottomLine ? 1 : 0);
    layout->setAlignment(Qt::AlignLeft);
    layout->addWidget(m_icon);
    layout->addSpacing(kIconSpacing);
    layout->addWidget(m_title, 1);

    QPalette palette = m_title->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    m_title->setPalette(palette);
    m_title->setFont(titleFont());

    m_background = std::make_unique<QPixmap>(paintBackground(size(), m_bottomLine));
    update();
}

void ViewHeader::paintEvent(QPaintEvent* event)
{
    if (m_background && !m_background->isNull()) {
        QPainter painter(this);
        painter.drawPixmap(rect(), *m_background);
    }
    QWidget::paintEvent(event);
}

void ViewHeader::resizeEvent(QResizeEvent* event)
{
    m_background = std::make_unique<QPixmap>(paintBackground(event->size(), m_bottomLine));
    QWidget::resizeEvent(event);
}

} // namespace torvane
