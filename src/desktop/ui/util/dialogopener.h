#pragma once

#include <functional>

class QDialog;

// How a screen opens another secondary dialog by its type number without
// knowing the dialog creation: the main window installs the opener (which
// creates the dialog with the main window as parent, shows it without
// waiting and deletes it once finished). GUI thread only.

namespace torvane {

// Type numbers of the dialog creation that the account dialogs open.
namespace dialogtypes {
inline constexpr int kLogin = 5;
inline constexpr int kSignup = 6;
inline constexpr int kResetPassword = 7;
inline constexpr int kLoginSelection = 8;
inline constexpr int kWebLogin = 9;
} // namespace dialogtypes

using DialogOpener = std::function<QDialog*(int type)>;

// An empty opener removes the installed one.
void setDialogOpener(DialogOpener opener);
// The dialog shown, or null (no opener, or no dialog of that type).
QDialog* openDialog(int type);

} // namespace torvane
