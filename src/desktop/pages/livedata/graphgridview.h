#pragma once

#include <QList>
#include <QMultiMap>

#include <memory>

#include "ui/widgets/selectionitemviewmodel.h"
#include "ui/widgets/streamingpageview.h"

class QPushButton;
class QTimer;

namespace torvane {

class GraphGridViewModel;
class GraphNotes;
class GridPlotWidget;
class IApplicationController;
class PageHeaderView;
struct PlotDataModel;
struct PlotItemViewModel;

// The graph grid: four live graphs in two rows and two columns, each with its
// own parameter and sensor choice kept in the vehicle profile, with a note
// above them while no car is connected or no cell has a sensor, and another
// while their values are not current. Start polls the chosen sensors, Stop
// ends it, Export saves the four graphs as a PNG image.
class GraphGridView : public StreamingPageView {
    Q_OBJECT
public:
    GraphGridView(IApplicationController* context, PageHeaderView* header, QWidget* parent);
    ~GraphGridView() override;

    // The widget that carries the four cells (what Export saves).
    QWidget* grid() const { return m_grid; }
    const QList<GridPlotWidget*>& cells() const { return m_cells; }

private:
    void createLayout() override;
    void createConnections() override;
    void load() override;
    void stop() override;
    void clearView() override;
    void onDisconnected() override;
    void updateState(bool busy, bool connected) override;
    bool libraryConnected() const override;
    // The note over the cells while nothing is plotted: connect, or choose.
    void updateHint(bool connected);
    void updateHint(bool connected, bool chosen);
    void saveImage();
    void resetCells();
    void onRefreshed(const SelectionItems& items, const QList<int>& selectedIds);
    void onLoaded(int index, const SelectionItems& items, int selectedId);
    void onApplied(int index, const std::shared_ptr<PlotItemViewModel>& item);
    void onUpdated(int uid, const std::shared_ptr<PlotDataModel>& data);
    void onParameterSelected(int index, int pid);
    void onSensorSelected(int index, int uid);

    QPushButton* m_startButton;
    QPushButton* m_stopButton;
    QPushButton* m_exportButton;
    QList<GridPlotWidget*> m_cells;
    // Over the cells: while no car is connected or no cell has a sensor, and
    // while the values are not current.
    GraphNotes* m_notes = nullptr;
    QTimer* m_timer;
    QWidget* m_grid;
    // Sensor uid to the cells that show it.
    QMultiMap<int, int> m_cellsByUid;
    std::unique_ptr<GraphGridViewModel> m_viewModel;
    // A redraw is due for samples that came in while not polling.
    bool m_lateRedraw = false;
};

} // namespace torvane
