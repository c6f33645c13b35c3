#pragma once

#include <QList>
#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QTimer;

namespace torvane {

class ConnectivityManager;
class IApplicationController;
class PageHeaderView;
class PlotWidget;
class SensorGraphViewModel;
class SilentAdapterNote;
struct PlotDataModel;
struct PlotItemViewModel;

// The sensor graph: the graphed values of the current ECU as scrolling curves
// in one plot, with a note above it while the values are not current. Start,
// Stop, the graph configuration and the export of the plot as a PNG image.
class SensorGraphView : public QWidget {
    Q_OBJECT
public:
    SensorGraphView(IApplicationController* context, PageHeaderView* header, QWidget* parent);
    ~SensorGraphView() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void initView();
    void connectSignals();
    void updateButtons(bool busy, bool connected);
    void onRefreshed(const QList<std::shared_ptr<PlotItemViewModel>>& items);
    void onUpdated(int uid, const std::shared_ptr<PlotDataModel>& data);
    void selectSensors();
    void exportImage();
    void onConnected();
    void onDisconnected();

    IApplicationController* m_context;
    PageHeaderView* m_header;
    QPushButton* m_startButton;
    QPushButton* m_stopButton;
    QPushButton* m_exportButton;
    QPushButton* m_selectButton;
    PlotWidget* m_plot;
    // Over the empty plot while no car is connected: what to do first.
    QLabel* m_hint = nullptr;
    // Over the plot while values are not current (the curves end at the last one read).
    SilentAdapterNote* m_note = nullptr;
    QTimer* m_timer;
    SensorGraphViewModel* m_viewModel;
    std::shared_ptr<ConnectivityManager> m_manager;
    // The last busy state reported; samples arriving while idle are stale.
    bool m_busy = false;
    // Layout and connections made (first turn of the event loop).
    bool m_ready = false;
    // An image is being written on the pool.
    bool m_exporting = false;
};

} // namespace torvane
