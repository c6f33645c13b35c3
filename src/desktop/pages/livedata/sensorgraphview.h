#pragma once

#include <QList>

#include <memory>

#include "ui/widgets/streamingpageview.h"

class QPushButton;
class QTimer;

namespace torvane {

class GraphNotes;
class IApplicationController;
class PageHeaderView;
class PlotWidget;
class SensorGraphViewModel;
struct PlotDataModel;
struct PlotItemViewModel;

// The sensor graph: the graphed values of the current ECU as scrolling curves
// in one plot, with a note above it while the values are not current. Start,
// Stop, the graph configuration and the export of the plot as a PNG image.
class SensorGraphView : public StreamingPageView {
    Q_OBJECT
public:
    SensorGraphView(IApplicationController* context, PageHeaderView* header, QWidget* parent);
    ~SensorGraphView() override;

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void createLayout() override;
    void createConnections() override;
    void load() override;
    void stop() override;
    void clearView() override;
    void updateState(bool busy, bool connected) override;
    bool libraryConnected() const override;
    void onRefreshed(const QList<std::shared_ptr<PlotItemViewModel>>& items);
    void onUpdated(int uid, const std::shared_ptr<PlotDataModel>& data);
    void selectSensors();
    void exportImage();

    IApplicationController* m_context;
    QPushButton* m_startButton;
    QPushButton* m_stopButton;
    QPushButton* m_exportButton;
    QPushButton* m_selectButton;
    PlotWidget* m_plot;
    // Over the plot: what to do first while nothing is plotted, and a note
    // while the values are not current (the curves end at the last one read).
    GraphNotes* m_notes = nullptr;
    QTimer* m_timer;
    std::unique_ptr<SensorGraphViewModel> m_viewModel;
};

} // namespace torvane
