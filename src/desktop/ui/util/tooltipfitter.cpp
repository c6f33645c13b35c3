#include "ui/util/tooltipfitter.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QScreen>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace torvane {

namespace {

// A line of reading width, in average characters of the tip's font.
constexpr int kReadingLine = 80;
constexpr QChar kEllipsis = QChar(0x2026);

// Qt's tip window: a label of its own class, a window of the tool-tip type.
QLabel* tipWindow(QObject* object)
{
    auto* label = qobject_cast<QLabel*>(object);
    if (!label || !label->isWindow() || label->windowType() != Qt::ToolTip || !label->inherits("QTipLabel"))
        return nullptr;
    return label;
}

bool isRich(const QLabel* label)
{
    return label->textFormat() == Qt::RichText ||
           (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
}

// The height of the tip's text at the width, as Qt gives it (one pixel more
// for a font of this shape, as Qt's own sizing adds).
int heightAt(const QLabel* tip, int width)
{
    const QFontMetrics metrics(tip->font());
    return tip->heightForWidth(width) + (metrics.descent() == 2 && metrics.ascent() >= 11 ? 1 : 0);
}

// The text cut after `length` characters, with an ellipsis: rich text keeps
// its formatting, in the tip's font.
QString cutText(const QString& text, bool rich, const QFont& font, int length)
{
    if (!rich)
        return text.left(length) + kEllipsis;
    QTextDocument document;
    document.setDefaultFont(font);
    document.setHtml(text);
    QTextCursor cursor(&document);
    cursor.setPosition(std::min(length, document.characterCount() - 1));
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    cursor.insertText(QString(kEllipsis));
    return document.toHtml();
}

int textLength(const QString& text, bool rich)
{
    if (!rich)
        return static_cast<int>(text.size());
    QTextDocument document;
    document.setHtml(text);
    return document.characterCount() - 1;
}

} // namespace

ToolTipFitter::ToolTipFitter(QObject* parent)
    : QObject(parent)
{
}

ToolTipFitter::~ToolTipFitter() = default;

void ToolTipFitter::install()
{
    qApp->installEventFilter(new ToolTipFitter(qApp));
}

bool ToolTipFitter::eventFilter(QObject* watched, QEvent* event)
{
    // Every event of the application passes here: the cheap test first.
    const QEvent::Type type = event->type();
    if (type != QEvent::Resize && type != QEvent::Move && type != QEvent::Show)
        return false;
    if (m_fitting)
        return false;
    QLabel* tip = tipWindow(watched);
    if (!tip)
        return false;
    // Qt sizes a tip for its text and places it by that size: a new tip is
    // placed before its first resize reaches it, a tip shown already is
    // resized and placed again for its next text (its size then may not
    // change, its place mostly does). Fitted at each of these, and moved
    // within the screen once shown. (Its polish under a style sheet, which
    // comes between, is left alone: a tip laid out again while its style is
    // being replaced corrupts the style's caches.)
    m_fitting = true;
    fit(tip);
    if (type == QEvent::Show || tip->isVisible()) {
        const QRect area = tip->screen()->availableGeometry();
        QRect frame = tip->frameGeometry();
        frame.moveLeft(std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width())));
        frame.moveTop(std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height())));
        if (frame.topLeft() != tip->frameGeometry().topLeft())
            tip->move(frame.topLeft());
    }
    m_fitting = false;
    return false;
}

void ToolTipFitter::fit(QLabel* tip)
{
    if (tip->text().isEmpty())
        return;
    const QRect area = tip->screen()->availableGeometry();
    const bool rich = isRich(tip);
    // The tip's lines as written, none wrapped.
    tip->setWordWrap(false);
    const int natural = tip->sizeHint().width();
    const int reading = rich ? tip->fontMetrics().averageCharWidth() * kReadingLine : area.width();
    const int width = std::min({natural, reading, area.width()});
    tip->setWordWrap(natural > width || rich);
    int height = heightAt(tip, width);
    if (height > area.height()) {
        // Cut after the most characters that, with the ellipsis, fit.
        const QString whole = tip->text();
        int fits = 0;
        int fails = textLength(whole, rich);
        while (fails - fits > 1) {
            const int middle = (fits + fails) / 2;
            tip->setText(cutText(whole, rich, tip->font(), middle));
            (heightAt(tip, width) <= area.height() ? fits : fails) = middle;
        }
        tip->setText(cutText(whole, rich, tip->font(), fits));
        height = std::min(heightAt(tip, width), area.height());
    }
    if (tip->size() != QSize(width, height))
        tip->resize(width, height);
}

} // namespace torvane
