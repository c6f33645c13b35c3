#pragma once

class QComboBox;

namespace torvane {

// Adds (enabled) or removes (disabled) the selectable and enabled flags of the
// entry at the index. An index with no entry is logged and changes nothing.
void setItemEnabled(QComboBox* box, int index, bool enabled);

// Makes the first enabled entry at or after the index current, else the
// nearest enabled entry before it; with no enabled entry nothing changes. A
// negative index searches from the first entry on.
void selectNearestEnabledItem(QComboBox* box, int index);

} // namespace torvane
