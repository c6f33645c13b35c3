#pragma once

class QDialogButtonBox;
class QMessageBox;

namespace torvane {

// Qt names its standard buttons (OK, Cancel, Yes, No, Close, Save) in English
// unless a Qt translation is loaded, and the program loads none: its own text
// tables name them in the language the user chose. Call after the buttons are
// set and before any of them is given a text of its own.
void nameStandardButtons(QMessageBox& box);
void nameStandardButtons(QDialogButtonBox& box);

} // namespace torvane
