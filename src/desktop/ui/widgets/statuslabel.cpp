/*
 * Lays out a title, a colour box and a text in one row, and passes each setter straight on to the
 * label concerned. The three labels are members rather than heap objects: they are destroyed
 * before the QWidget base, which then finds no such children left to delete.
 */
#include "ui/widgets/statuslabel.h"

#include <QColor>
#include <QFont>
#include <QHBoxLayout>
#include <QPalette>

namespace torvane {

StatusLabel::StatusLabel(QWidget* parent)
    : QWidget(parent)
    , m_title(this)
    , m_colorBox(this)
    , m_text(this)
{
    m_title.setObjectName(QStringLiteral("title"));
    m_colorBox.setObjectName(QStringLiteral("colorBox"));
    m_text.setObjectName(QStringLiteral("text"));
    auto* layout = new QHBoxLayout(this);
    layout->setAlignment(Qt::AlignLeft);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(5);
    layout->addWidget(&m_title);
    layout->addWidget(&m_colorBox);
    layout->addWidget(&m_text);

    QFont titleFont;
    titleFont.setWeight(QFont::Bold);
    m_title.setFont(titleFont);
    m_title.setTextFormat(Qt::PlainText);
    m_text.setTextFormat(Qt::PlainText);

    m_colorBox.hide();
    // A plain label does not paint its palette's background by itself; without this the colour
    // given to setColor would not show.
    m_colorBox.setAutoFillBackground(true);
    m_colorBox.setFrameStyle(QFrame::Box);
    m_colorBox.setLineWidth(1);
    m_colorBox.setFixedSize(15, 10);
}

StatusLabel::~StatusLabel() = default;

void StatusLabel::setTitle(const QString& title)
{
    m_title.setText(title);
}

void StatusLabel::setText(const QString& text)
{
    m_text.setFullText(text);
}

void StatusLabel::setColor(const QColor& color)
{
    QPalette palette = m_colorBox.palette();
    palette.setColor(m_colorBox.backgroundRole(), color);
    m_colorBox.setPalette(palette);
}

void StatusLabel::resetColor()
{
    const QPalette::ColorRole role = m_colorBox.backgroundRole();
    QPalette palette = m_colorBox.palette();
    // A default-constructed QPalette is the application's, so the box returns to that colour and
    // not to the one it had before setColor.
    palette.setColor(role, QPalette().color(role));
    m_colorBox.setPalette(palette);
}

void StatusLabel::setColorVisible(bool visible)
{
    m_colorBox.setVisible(visible);
}

} // namespace torvane
