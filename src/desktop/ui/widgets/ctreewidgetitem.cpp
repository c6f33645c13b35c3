/*
 * Builds and updates tree rows whose texts are padded and whose size hints come from the measured
 * text. createHeaderItem pads and sizes every column up front; a later change of a display text
 * goes through setData, which does the same for one column and then refits it.
 */
#include "ui/widgets/ctreewidgetitem.h"

#include <QFontMetrics>
#include <QTreeWidget>

namespace torvane {

namespace {

constexpr int kRowHeight = 28;

QString padded(const QString& text)
{
    return QLatin1Char(' ') + text + QLatin1Char(' ');
}

} // namespace

CTreeWidgetItem::CTreeWidgetItem(const QStringList& texts, QTreeWidget* tree)
    : QTreeWidgetItem(tree, texts)
{
}

CTreeWidgetItem::~CTreeWidgetItem() = default;

QSize CTreeWidgetItem::sizeHintForTextWidth(int width)
{
    const float x = static_cast<float>(32.0 / (width + 24));
    // A narrow text gets more room in proportion: width 8 gives x = 1 and 2.15 * 8 = 17.2, so 17;
    // width 104 gives x = 0.25 and 126.
    const float scaled = (x * x + 1.15f) * static_cast<float>(width);
    return {static_cast<int>(scaled), kRowHeight};
}

void CTreeWidgetItem::setData(int column, int role, const QVariant& value)
{
    if (role != Qt::DisplayRole) {
        QTreeWidgetItem::setData(column, role, value);
        return;
    }
    // Callers pass the bare text: a stored " a " handed back would be padded again.
    const QString text = padded(value.toString());
    // The same text again: nothing to lay out, size or repaint.
    if (QTreeWidgetItem::data(column, role).toString() == text)
        return;
    QTreeWidgetItem::setData(column, role, text);
    if (QTreeWidget* tree = treeWidget()) {
        const int width = QFontMetrics(font(column)).horizontalAdvance(text);
        // This comes back into setData under the size-hint role, which takes the early branch
        // above.
        setSizeHint(column, sizeHintForTextWidth(width));
        tree->resizeColumnToContents(column);
    }
}

CTreeWidgetItem* createHeaderItem(const QStringList& labels, QTreeWidget* tree)
{
    QStringList texts;
    texts.reserve(labels.size());
    for (const QString& label : labels)
        texts.append(padded(label));
    auto* item = new CTreeWidgetItem(texts, tree);
    const QFontMetrics metrics(item->font(0));
    for (int column = 0; column < texts.size(); ++column)
        item->setSizeHint(column, CTreeWidgetItem::sizeHintForTextWidth(metrics.horizontalAdvance(texts[column])));
    return item;
}

} // namespace torvane
