#pragma once

#include <QLabel>
#include <QStringList>

#include <memory>

namespace torvane {

class ConnectivityManager;
struct ReadingChanges;

// The note a live page shows above its values while they are not current:
// the connected adapter does not answer, the car behind it gives no values
// any more, or some of the page's sensors went without a reading for a while
// (named). What the page shows are the last values read. In the failure
// colour of the applied theme, readable on the light and the dark window.
// Follows the manager by itself (a new or closed connection starts out
// answering); the page hands it what its polling found.
class SilentAdapterNote : public QLabel {
    Q_OBJECT
public:
    SilentAdapterNote(std::shared_ptr<ConnectivityManager> manager, QWidget* parent);
    ~SilentAdapterNote() override;

    // What a read of the page's polling changed: the sensors named, and the
    // car's answering passed on to the manager.
    void apply(const ReadingChanges& changes);
    // The page's values were cleared: no sensor to name.
    void clearSensors();

private:
    void refresh();

    std::shared_ptr<ConnectivityManager> m_manager;
    // The page's sensors without a current value, by name.
    QStringList m_notCurrent;
};

} // namespace torvane
