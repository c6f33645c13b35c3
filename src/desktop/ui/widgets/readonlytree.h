#pragma once

#include <QStringList>

namespace torvane {

class CTreeWidget;

// Sets up a tree that only shows rows: one column per label under the
// program's header (shown at once, as the tree may be built after its page
// was shown), no root decoration, selection, focus, frame or sorting.
void setUpReadOnlyTree(CTreeWidget* tree, const QStringList& labels);

// Empties the tree and says over it that no car is connected, so a page
// without a link never shows a table as if it had read nothing.
void showNotConnected(CTreeWidget* tree);

} // namespace torvane
