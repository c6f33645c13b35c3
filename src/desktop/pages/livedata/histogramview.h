#pragma once

#include <QList>
#include <QWidget>

#include <memory>

#include "pages/livedata/histogramparameteritemviewmodel.h"
#include "pages/livedata/histogramsensoritemviewmodel.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace torvane {

class ConnectivityManager;
class HistogramViewModel;
class HistogramWidget;
class IApplicationController;
class PageHeaderView;
class SilentAdapterNote;

// The histogram page: a parameter and, for a parameter with several values, a
// sensor chosen above the live histogram of that sensor's values, with a note
// above it while the values are not current. Start samples the sensor without
// pause, Stop ends it, Export saves the histogram as a PNG image.
class HistogramView : public QWidget {
    Q_OBJECT
public:
    // The data roles of the sensor box's entries.
    enum SensorRole { UidRole = Qt::UserRole, LabelRole, MinimumRole, MaximumRole };

    HistogramView(IApplicationController* context, PageHeaderView* header, QWidget* parent);
    ~HistogramView() override;

    HistogramWidget* histogram() const { return m_histogram; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildLayout(bool dark);
    void connectSignals();
    void updateControls(bool busy, bool connected);
    void onRefreshed(const QList<std::shared_ptr<HistogramParameterItemViewModel>>& parameters);
    void onLoaded(const QList<std::shared_ptr<HistogramSensorItemViewModel>>& sensors);
    void onUpdated(const QList<qreal>& values);
    void onParameterChanged(int index);
    void onSensorActivated(int index);
    void onConnected();
    void onDisconnected();
    // The histogram while connected, else the note that says why there is none.
    void showConnectionState(bool connected);
    void saveGraph();
    // Back to the empty histogram, with no sensor named as not current.
    void resetHistogram();
    bool linkUp() const;

    PageHeaderView* m_header;
    QComboBox* m_parameterBox;
    QComboBox* m_sensorBox;
    HistogramWidget* m_histogram;
    QLabel* m_notConnected;
    SilentAdapterNote* m_note = nullptr;
    QPushButton* m_startButton;
    QPushButton* m_stopButton;
    QPushButton* m_exportButton;
    HistogramViewModel* m_viewModel;
    std::shared_ptr<ConnectivityManager> m_manager;
    bool m_busy = false;
    // Layout and connections made (first turn of the event loop).
    bool m_ready = false;
    // An image is being written on the pool.
    bool m_exporting = false;
};

} // namespace torvane
