#pragma once

#include <QList>

#include <memory>
#include <optional>

#include "pages/livedata/histogramparameteritemviewmodel.h"
#include "pages/livedata/histogramsensoritemviewmodel.h"
#include "ui/widgets/streamingpageview.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTimer;

namespace torvane {

class HistogramViewModel;
class HistogramWidget;
class IApplicationController;
class PageHeaderView;
class SilentAdapterNote;

// The histogram page: a parameter and, for a parameter with several values, a
// sensor chosen above the live histogram of that sensor's values, with a note
// above it while the values are not current. Start samples the sensor without
// pause, Stop ends it, Export saves the histogram as a PNG image.
class HistogramView : public StreamingPageView {
    Q_OBJECT
public:
    // The data roles of the sensor box's entries.
    enum SensorRole { UidRole = Qt::UserRole, LabelRole, MinimumRole, MaximumRole };

    HistogramView(IApplicationController* context, PageHeaderView* header, QWidget* parent);
    ~HistogramView() override;

    HistogramWidget* histogram() const { return m_histogram; }
    HistogramViewModel* viewModelForTesting() const { return m_viewModel.get(); }

private:
    void createLayout() override;
    void createConnections() override;
    void load() override;
    void stop() override;
    void clearView() override;
    // Empties both lists and lists the new ECU's parameters; the histogram is
    // reset when the first of them lists its sensors.
    void ecuChanged() override;
    void onDisconnected() override;
    void updateState(bool busy, bool connected) override;
    bool libraryConnected() const override;
    void onRefreshed(const QList<std::shared_ptr<HistogramParameterItemViewModel>>& parameters);
    void onLoaded(const QList<std::shared_ptr<HistogramSensorItemViewModel>>& sensors);
    void onUpdated(const QList<qreal>& values);
    // Draws the newest list that waited for the redraw interval, if any, and
    // starts the interval again.
    void drawWaiting();
    void onParameterChanged(int index);
    void onSensorActivated(int index);
    // The histogram while connected, else the note that says why there is none.
    void showConnectionState(bool connected);
    void saveGraph();
    // Back to the empty histogram, with no sensor named as not current.
    void resetHistogram();

    QComboBox* m_parameterBox;
    QComboBox* m_sensorBox;
    HistogramWidget* m_histogram;
    QLabel* m_notConnected;
    SilentAdapterNote* m_note = nullptr;
    QPushButton* m_startButton;
    QPushButton* m_stopButton;
    QPushButton* m_exportButton;
    std::unique_ptr<HistogramViewModel> m_viewModel;
    // While sampling the bars are drawn at most once a redraw interval: the
    // newest list in it waits here for its end.
    QTimer* m_redrawPace;
    std::optional<QList<qreal>> m_waiting;
    // The applied theme when the page was made (Qt 6.4 has no colour-scheme hint).
    bool m_dark;
};

} // namespace torvane
