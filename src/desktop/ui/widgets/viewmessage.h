#pragma once

#include <QString>

class QTreeView;

namespace torvane {

// Paints the message centred over the area of the tree under its header, in
// the viewport's text colour: the trees' way of saying why they are empty.
// Call from the tree's paint event, after the tree has painted.
void paintViewMessage(QTreeView& tree, const QString& message);

} // namespace torvane
