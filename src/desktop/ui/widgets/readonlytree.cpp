/*
 * Gives trees that only display rows a common set-up and a common state without a link.
 */
#include "ui/widgets/readonlytree.h"

#include <QFrame>

#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/widgets/ctreewidget.h"
#include "ui/widgets/headerview.h"

namespace torvane {

void setUpReadOnlyTree(CTreeWidget* tree, const QStringList& labels)
{
    tree->setColumnCount(labels.size());
    tree->setHeaderLabels(labels);
    // The labels belong to the tree's model, not to the header view, so they outlast this
    // exchange.
    tree->setHeader(new HeaderView(tree));
    tree->header()->show();
    tree->setRootIsDecorated(false);
    tree->setSelectionMode(QAbstractItemView::NoSelection);
    tree->setFocusPolicy(Qt::NoFocus);
    tree->setFrameShape(QFrame::NoFrame);
    tree->setSortingEnabled(false);
}

void showNotConnected(CTreeWidget* tree)
{
    // Old rows go first, so none stay behind the message.
    tree->clear();
    tree->setMessage(torvane::tr(TXT_Not_connected));
}

} // namespace torvane
