#include "showntooltip.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

namespace torvane::test {

namespace {

// Qt's tip window: a label of its own, named so (one at a time).
QLabel* tipWindow()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* label = qobject_cast<QLabel*>(window);
        if (label && label->isVisible() && label->objectName() == QLatin1String("qtooltip_label"))
            return label;
    }
    return nullptr;
}

QString readText(const QLabel* label)
{
    const QString text = label->text();
    const bool rich =
        label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (!rich)
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText().remove(QChar(0x200B));
}

} // namespace

ShownToolTip showToolTip(QWidget* widget)
{
    ShownToolTip tip;
    if (widget->toolTip().isEmpty())
        return tip;
    QToolTip::showText(widget->mapToGlobal(widget->rect().center()), widget->toolTip(), widget);
    QLabel* label = tipWindow();
    if (!label)
        return tip;
    tip.shown = true;
    tip.text = readText(label);
    tip.geometry = label->frameGeometry();
    tip.screen = label->screen()->geometry();
    // Gone at once: Qt's own hiding takes a moment, and a picture taken
    // meanwhile would show it.
    QToolTip::hideText();
    label->hide();
    return tip;
}

} // namespace torvane::test
