#pragma once

#include <functional>

class QWidget;

namespace torvane {

// The Export of the live graph pages: asks through the save seam for an image
// file and writes what the graph shows now, at its size, as PNG (whatever
// ending the name has) on the thread pool. A failed write is shown and
// logged; then done runs on the GUI thread, unless the page is gone. False
// when cancelled: nothing is written and done never runs.
bool exportGraphImage(QWidget* page, QWidget* graph, std::function<void()> done);

} // namespace torvane
