#pragma once

#include <QString>

class QDialog;
class QWidget;

// Secondary dialogs by number. Every dialog made
// here gets the application controller and the parent of the dialog context,
// which the dialog navigator installs once the main window exists. GUI thread
// only: the context is two plain globals.

namespace torvane {

class IApplicationController;

enum class DialogType : int {
    Preferences = 2,
    ConnectionInfo = 3,
    CheckUpdate = 4,
    Login = 5,
    Signup = 6,
    ResetPassword = 7,
    LoginSelection = 8,
    WebLogin = 9,
};

// Not owned; valid while the main window lives.
void setDialogContext(IApplicationController* controller);
void setDialogParent(QWidget* parent);
IApplicationController* dialogContext();
QWidget* dialogParent();

// A new dialog of the type, not shown; null for a value that names none.
QDialog* createDialog(DialogType type);
// createDialog, then shows the dialog without waiting; the dialog deletes
// itself (deferred) once it has finished. Use the pointer at once only.
QDialog* showDialog(DialogType type);

} // namespace torvane
