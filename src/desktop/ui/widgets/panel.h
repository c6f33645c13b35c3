#pragma once

class QFrame;
class QWidget;

namespace torvane {

// A new background panel, child of the parent, that fills its background: in
// the colour role the parent paints its own background with, white for a
// light theme and a nearly transparent RGBA(1, 1, 1, 12) for a dark one, so
// the window colour shows through. Callers pass appliedDarkTheme().
QFrame* createPanel(QWidget* parent, bool dark);

} // namespace torvane
