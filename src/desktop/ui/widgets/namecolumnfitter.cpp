#include "ui/widgets/namecolumnfitter.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QStyle>
#include <QTreeView>
#include <QtMath>

#include <algorithm>
#include <numeric>
#include <vector>

namespace torvane {

namespace {

// The border the style sheet draws at a cell's sides (one pixel each, the
// left one transparent).
constexpr int kBorder = 2;

} // namespace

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
    // Opening or closing a row shows or hides names. Fitted on the next
    // turn: the tree tells while it lays its rows out, and measuring them
    // then would lay them out anew under its feet.
    connect(tree, &QTreeView::expanded, this, &NameColumnFitter::fit, Qt::QueuedConnection);
    connect(tree, &QTreeView::collapsed, this, &NameColumnFitter::fit, Qt::QueuedConnection);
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

int NameColumnFitter::namesWidth() const
{
    // As the delegate draws a name: within a margin each side and the
    // cell's border, right of its row's branch marks. Every row open to
    // view counts, not only those scrolled into it.
    const int margin = m_tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_tree) + 1;
    const QAbstractItemModel* model = m_tree->model();
    const QModelIndex root = m_tree->rootIndex();
    int widest = 0;
    for (QModelIndex index = model->index(0, 0, root); index.isValid(); index = m_tree->indexBelow(index)) {
        int depth = m_tree->rootIsDecorated() ? 1 : 0;
        for (QModelIndex above = index.parent(); above.isValid() && above != root; above = above.parent())
            ++depth;
        const QVariant font = index.data(Qt::FontRole);
        const QFontMetricsF metrics(font.isValid() ? font.value<QFont>() : m_tree->font());
        // The delegate cuts a text whose advance, fractions and all, exceeds
        // its room.
        const int width = depth * m_tree->indentation() +
                          qCeil(metrics.horizontalAdvance(index.data(Qt::DisplayRole).toString())) + 2 * margin +
                          kBorder;
        widest = std::max(widest, width);
    }
    return widest;
}

void NameColumnFitter::fit()
{
    QHeaderView* header = m_tree->header();
    const int columns = header->count();
    if (columns < 2 || !m_tree->model())
        return;
    // What each of the other columns needs whole, as a column fitted to
    // its contents takes it: its title's or its widest cell's (QTreeView
    // hides the latter, public in its base).
    const QAbstractItemView* view = m_tree;
    const auto whole = [&](int column) {
        return std::max(header->sectionSizeHint(column), view->sizeHintForColumn(column));
    };
    const int spare = m_tree->viewport()->width() - std::max(header->sectionSizeHint(0), namesWidth());
    std::vector<int> order(static_cast<size_t>(columns - 1));
    std::iota(order.begin(), order.end(), 1);
    std::vector<int> wants(static_cast<size_t>(columns));
    int titles = 0;
    for (int column = 1; column < columns; ++column) {
        wants[static_cast<size_t>(column)] = whole(column);
        titles += header->sectionSizeHint(column);
    }
    if (spare < titles) {
        // Not even the titles fit beside the names: the columns share what
        // the names leave in the measure of their titles (which they cut),
        // none narrower than a letter and an ellipsis.
        const int least = m_tree->fontMetrics().horizontalAdvance(QStringLiteral("W\u2026")) + 2 * kBorder;
        for (int column = 1; column < columns; ++column) {
            const int width = std::max(least, static_cast<int>(static_cast<qint64>(std::max(spare, 0)) *
                                                               header->sectionSizeHint(column) / std::max(titles, 1)));
            if (header->sectionSize(column) != width)
                header->resizeSection(column, width);
        }
        return;
    }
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
