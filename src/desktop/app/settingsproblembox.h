#pragma once

class QMessageBox;
class QWidget;

namespace torvane {

struct SettingsProblem;

// The warning box that tells the user of a damaged settings file or a failed
// save (not shown yet; deleted when closed).
QMessageBox* createSettingsProblemBox(const SettingsProblem& problem, QWidget* parent);

} // namespace torvane
