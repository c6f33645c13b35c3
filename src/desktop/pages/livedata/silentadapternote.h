#pragma once

#include <memory>

class QLabel;
class QWidget;

namespace torvane {

class ConnectivityManager;

// The note a live page shows above its values while the connected adapter
// does not answer: what the page shows are the last values read. In the
// failure colour of the applied theme, readable on the light and the dark
// window. Shown when the manager says the adapter went silent, hidden when it
// answers again or the connection ends (a new one starts out answering).
QLabel* createSilentAdapterNote(const std::shared_ptr<ConnectivityManager>& manager, QWidget* parent);

} // namespace torvane
