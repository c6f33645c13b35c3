#pragma once

class QMessageBox;
class QWidget;

namespace torvane {

// The information box that tells the user that there is no desktop keyring
// and that the sign-in is kept in a file only their user can read (not shown
// yet; deleted when closed).
QMessageBox* createNoKeyringBox(QWidget* parent);

} // namespace torvane
