#pragma once

#include <QList>
#include <QMultiMap>
#include <QWidget>

#include <memory>

#include "ui/widgets/selectionitemviewmodel.h"

class QLabel;
class QPushButton;
class QTimer;

namespace torvane {

class ConnectivityManager;
class GraphGridViewModel;
class GridPlotWidget;
class IApplicationController;
class PageHeaderView;
class SilentAdapterNote;
struct PlotDataModel;
struct PlotItemViewModel;

// The graph grid: four live graphs in two rows and two columns, each with its
// own parameter and sensor choice kept in the vehicle profile, with a note
// above them while no car is connected or no cell has a sensor, and another
// while their values are not current. Start polls the chosen sensors, Stop
// ends it, Export saves the four graphs as a PNG image.
class GraphGridView : public QWidget {
    Q_OBJECT
public:
    GraphGridView(IApplicationController* context, PageHeaderView* header, QWidget* parent);
    ~GraphGridView() override;

    // The widget that carries the four cells (what Export saves).
    QWidget* grid() const { return m_grid; }
    const QList<GridPlotWidget*>& cells() const { return m_cells; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void createLayout();
    void createConnections();
    void updateState(bool busy, bool connected);
    // The note over the cells while nothing is plotted: connect, or choose.
    void updateHint(bool connected);
    void updateHint(bool connected, bool chosen);
    void saveImage();
    void resetCells();
    void onRefreshed(const SelectionItems& items, const QList<int>& selectedIds);
    void onLoaded(int index, const SelectionItems& items, int selectedId);
    void onApplied(int index, const std::shared_ptr<PlotItemViewModel>& item);
    void onUpdated(int uid, const std::shared_ptr<PlotDataModel>& data);
    void onConnected();
    void onDisconnected();
    void onParameterSelected(int index, int pid);
    void onSensorSelected(int index, int uid);

    PageHeaderView* m_header;
    QPushButton* m_startButton;
    QPushButton* m_stopButton;
    QPushButton* m_exportButton;
    QList<GridPlotWidget*> m_cells;
    // Over the cells while no car is connected or no cell has a sensor.
    QLabel* m_hint = nullptr;
    QTimer* m_timer;
    QWidget* m_grid;
    SilentAdapterNote* m_note = nullptr;
    // Sensor uid to the cells that show it.
    QMultiMap<int, int> m_cellsByUid;
    GraphGridViewModel* m_viewModel;
    std::shared_ptr<ConnectivityManager> m_manager;
    bool m_busy = false;
    // Layout and connections made (first turn of the event loop).
    bool m_ready = false;
    // An image is being written on the pool.
    bool m_exporting = false;
    // A redraw is due for samples that came in while not polling.
    bool m_lateRedraw = false;
};

} // namespace torvane
