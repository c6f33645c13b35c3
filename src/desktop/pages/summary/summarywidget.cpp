/*
 * Draws one card: an icon on the left, and beside it a title above either a message or up to two
 * label and value rows. Setting a message hides the rows, and setting a row hides the message, so
 * the latest call decides which is seen. The icon label also plays the busy animation, so the card
 * keeps its own copy of the picture to put back. Callers can reserve width for texts that come
 * later, held by a spacer of no height in the text column, so that the card need not widen when
 * they arrive.
 */
#include "pages/summary/summarywidget.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QSpacerItem>
#include <QStringList>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace torvane {

namespace {

constexpr int kMargin = 6;
constexpr int kIconRoom = 48;

// The least width a one-line plain-text label needs for text.
int labelWidth(QLabel* label, const QString& text)
{
    // Polishing applies the style's font, which a label not yet shown may still lack. Measuring
    // before it could give the width of another font.
    label->ensurePolished();
    const QMargins margins = label->contentsMargins();
    // As QLabel measures a line: its bounding box, which can pass the advance
    // by a glyph's bearing.
    const QFontMetrics metrics = label->fontMetrics();
    // The rectangle only has to be larger than the text. With an advance of 80 and a bounding box
    // of 82, the line takes 82.
    const int line = std::max(metrics.horizontalAdvance(text),
                              metrics.boundingRect(QRect(0, 0, 2000, 2000), Qt::AlignLeft, text).width());
    // An unset indent is -1, which must not take a pixel off the sum.
    return line + margins.left() + margins.right() + 2 * label->margin() + std::max(label->indent(), 0);
}

QLabel* whiteLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Plain text keeps a value that looks like markup from being interpreted.
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    return label;
}

} // namespace

SummaryWidget::SummaryWidget(QWidget* parent)
    : QFrame(parent)
    , m_icon(new QLabel(this))
    , m_title(whiteLabel(this))
    , m_message(whiteLabel(this))
    , m_busy(QStringLiteral(":/image/rotation.gif"))
    , m_firstRowLabel(whiteLabel(this))
    , m_firstRowValue(whiteLabel(this))
    , m_secondRowLabel(whiteLabel(this))
    , m_secondRowValue(whiteLabel(this))
    , m_reserved(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed))
{
    setProperty("class", QStringLiteral("SummaryWidget"));
    m_icon->setObjectName(QStringLiteral("icon"));
    m_title->setObjectName(QStringLiteral("title"));
    m_message->setObjectName(QStringLiteral("message"));
    // A message (a failed read, in a long language) wraps rather than widen
    // the card: it asks only for the room of its longest word.
    m_message->setWordWrap(true);
    m_firstRowLabel->setObjectName(QStringLiteral("firstRowLabel"));
    m_firstRowValue->setObjectName(QStringLiteral("firstRowValue"));
    m_secondRowLabel->setObjectName(QStringLiteral("secondRowLabel"));
    m_secondRowValue->setObjectName(QStringLiteral("secondRowValue"));

    // The icon has the room of the largest a card shows (the engine light)
    // from the start: a card that grew when a connection brings its larger
    // icons would widen a window the user made small.
    m_icon->setMinimumSize(kIconRoom, kIconRoom);
    m_icon->setAlignment(Qt::AlignCenter);

    QFont titleFont(QStringLiteral("Oswald"));
    titleFont.setStyleName(QStringLiteral("Regular"));
    m_title->setFont(titleFont);

    auto* rows = new QVBoxLayout;
    auto* firstRow = new QHBoxLayout;
    firstRow->setAlignment(Qt::AlignLeft);
    firstRow->addWidget(m_firstRowLabel);
    firstRow->addWidget(m_firstRowValue);
    auto* secondRow = new QHBoxLayout;
    secondRow->setAlignment(Qt::AlignLeft);
    secondRow->addWidget(m_secondRowLabel);
    secondRow->addWidget(m_secondRowValue);
    rows->addLayout(firstRow);
    rows->addLayout(secondRow);
    // Kept because reserveRow needs the spacing between a row's label and its value.
    m_firstRow = firstRow;

    auto* text = new QVBoxLayout;
    text->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    text->addWidget(m_title);
    text->addWidget(m_message);
    // A new card starts without a message, so showsMessage is false until setMessage is called.
    m_message->hide();
    text->addLayout(rows);
    // The layout owns the spacer from here on; m_reserved just refers to it for reserveWidth.
    text->addSpacerItem(m_reserved);

    auto* separator = new QFrame(this);
    separator->setFrameStyle(QFrame::VLine | QFrame::Sunken);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->setSpacing(kMargin);
    layout->addWidget(m_icon);
    layout->addWidget(separator);
    // The stretch gives spare width to the text and none to the icon.
    layout->addLayout(text, 1);
}

SummaryWidget::~SummaryWidget() = default;

void SummaryWidget::setTitle(const QString& title)
{
    m_title->setText(title.toUpper());
}

void SummaryWidget::setIcon(const QPixmap& icon)
{
    // Remembered because a movie replaces the label's pixmap, and setBusy(false) has to restore
    // it.
    m_iconPixmap = icon;
    m_icon->setPixmap(icon);
}

void SummaryWidget::setBusy(bool busy)
{
    // Calls are not counted: one setBusy(false) ends the animation after any number of
    // setBusy(true). The label does not own the movie, which is a member and is reused for the
    // next load.
    if (busy) {
        m_icon->setMovie(&m_busy);
        m_busy.start();
    } else {
        m_busy.stop();
        m_icon->setPixmap(m_iconPixmap);
    }
}

void SummaryWidget::setMessage(const QStringList& lines)
{
    // Two lines are filled in by a single arg call, so a "%2" inside the first is left as it is.
    // An empty list gives an empty message that still replaces the rows.
    QString text;
    if (lines.size() == 1)
        text = QStringLiteral("%1").arg(lines[0]);
    else if (lines.size() == 2)
        text = QStringLiteral("%1\n%2").arg(lines[0], lines[1]);
    // The rows keep their texts while hidden. Each row setter shows just its own row, so both are
    // needed to bring two rows back.
    m_firstRowLabel->hide();
    m_firstRowValue->hide();
    m_secondRowLabel->hide();
    m_secondRowValue->hide();
    m_message->setText(text);
    m_message->show();
}

bool SummaryWidget::showsMessage() const
{
    // Asks for the label's own hidden flag, so the answer holds even while the card or its page is
    // off the screen.
    return !m_message->isHidden();
}

void SummaryWidget::setFirstRow(const QString& label, const QString& value)
{
    m_firstRowLabel->setText(label);
    m_firstRowValue->setText(value);
    m_firstRowLabel->show();
    m_firstRowValue->show();
    m_message->hide();
}

void SummaryWidget::setSecondRow(const QString& label, const QString& value)
{
    m_secondRowLabel->setText(label);
    m_secondRowValue->setText(value);
    m_secondRowLabel->show();
    m_secondRowValue->show();
    m_message->hide();
}

void SummaryWidget::reserveRow(const QString& label, const QStringList& values)
{
    // Room is kept for the widest value: a label of 90, a spacing of 6 and values of 20 and 45
    // reserve 90 + 6 + 45 = 141.
    int value = 0;
    for (const QString& text : values)
        value = std::max(value, labelWidth(m_firstRowValue, text));
    // A negative spacing means that the layout has no value of its own to give, so the style is
    // asked.
    int spacing = m_firstRow->spacing();
    if (spacing < 0)
        spacing = style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, this);
    reserveWidth(labelWidth(m_firstRowLabel, label) + spacing + value);
}

void SummaryWidget::reserveWidth(int width)
{
    // The reserve never shrinks, so rows can be reserved in any order: after 141, a request for
    // 120 changes nothing and one for 160 raises it.
    if (width <= m_reservedWidth)
        return;
    m_reservedWidth = width;
    m_reserved->changeSize(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    // Resizing a spacer notifies no layout, so the cached size is dropped by hand and the layout
    // around the card is told to ask again.
    layout()->invalidate();
    updateGeometry();
}

} // namespace torvane
