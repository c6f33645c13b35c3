#include "ui/widgets/namecolumnfitter.h"

#include <QEvent>
#include <QHeaderView>
#include <QTreeView>

#include <algorithm>
#include <numeric>
#include <vector>

namespace torvane {

NameColumnFitter::NameColumnFitter(QTreeView* tree)
    : QObject(tree)
    , m_tree(tree)
{
    QHeaderView* header = tree->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    tree->installEventFilter(this);
    tree->viewport()->installEventFilter(this);
}

NameColumnFitter::~NameColumnFitter() = default;

bool NameColumnFitter::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // The viewport's width is the room (it narrows when a scroll bar comes);
    // the font and the style change what the texts need.
    if ((watched == m_tree->viewport() && type == QEvent::Resize) ||
        (watched == m_tree && (type == QEvent::FontChange || type == QEvent::StyleChange)))
        fit();
    return QObject::eventFilter(watched, event);
}

void NameColumnFitter::fit()
{
    QHeaderView* header = m_tree->header();
    const int columns = header->count();
    if (columns < 2)
        return;
    // What each column needs whole, as a column fitted to its contents
    // takes it: its title's or its widest cell's (QTreeView hides the
    // latter, public in its base).
    const QAbstractItemView* view = m_tree;
    const auto whole = [&](int column) {
        return std::max(header->sectionSizeHint(column), view->sizeHintForColumn(column));
    };
    const int spare = m_tree->viewport()->width() - whole(0);
    std::vector<int> order(static_cast<size_t>(columns - 1));
    std::iota(order.begin(), order.end(), 1);
    std::vector<int> wants(static_cast<size_t>(columns));
    for (int column = 1; column < columns; ++column)
        wants[static_cast<size_t>(column)] = whole(column);
    // The narrowest first: each takes what it needs up to an even share of
    // what is left, and never less than its title.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return wants[static_cast<size_t>(a)] < wants[static_cast<size_t>(b)]; });
    int left = spare;
    for (size_t i = 0; i < order.size(); ++i) {
        const int column = order[i];
        const int share = left / static_cast<int>(order.size() - i);
        const int width =
            std::max(header->sectionSizeHint(column), std::min(wants[static_cast<size_t>(column)], share));
        left -= width;
        if (header->sectionSize(column) != width)
            header->resizeSection(column, width);
    }
}

} // namespace torvane
