#include "showntooltip.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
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

// The tip window up now, measured, then hidden.
ShownToolTip measureShownTip()
{
    ShownToolTip tip;
    QLabel* label = tipWindow();
    if (!label)
        return tip;
    tip.shown = true;
    tip.text = readText(label);
    tip.geometry = label->frameGeometry();
    tip.screen = label->screen()->geometry();
    tip.picture = label->grab().toImage();
    // Gone at once: Qt's own hiding takes a moment, and a picture taken
    // meanwhile would show it.
    QToolTip::hideText();
    label->hide();
    return tip;
}

} // namespace

ShownToolTip showToolTip(QWidget* widget)
{
    if (widget->toolTip().isEmpty())
        return {};
    QToolTip::showText(widget->mapToGlobal(widget->rect().center()), widget->toolTip(), widget);
    return measureShownTip();
}

ShownToolTip showToolTipAt(QWidget* widget, const QPoint& point)
{
    QHelpEvent hover(QEvent::ToolTip, point, widget->mapToGlobal(point));
    QApplication::sendEvent(widget, &hover);
    return measureShownTip();
}

ShownToolTip showItemToolTip(QAbstractItemView* view, const QModelIndex& index)
{
    return showToolTipAt(view->viewport(), view->visualRect(index).center());
}

} // namespace torvane::test
