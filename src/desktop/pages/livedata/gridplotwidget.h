#pragma once

#include <QWidget>

#include <memory>

#include "ui/widgets/selectionitemviewmodel.h"

namespace torvane {

class PlotWidget;
class SelectionWidget;
struct PlotDataModel;
struct PlotItemViewModel;

// One cell of the graph grid: the parameter and sensor choice above a live
// graph of the chosen sensor. The cell shows one series at a time.
class GridPlotWidget : public QWidget {
    Q_OBJECT
public:
    GridPlotWidget(int timeWindow, int topMargin, int bottomMargin, QWidget* parent);
    ~GridPlotWidget() override;

    // Light: a white background; dark keeps the style's.
    void setDarkMode(bool dark);
    // Empties both lists (the graph stays).
    void clearSelection();
    void setSelectionEnabled(bool enabled);
    // Empties the graph (the lists stay).
    void reset();
    void setParameters(const SelectionItems& items, int selectedPid);
    void setSensors(const SelectionItems& items, int selectedUid);
    void setPlotItem(const std::shared_ptr<PlotItemViewModel>& item);
    // Ignored while the cell has no series.
    void addData(const std::shared_ptr<PlotDataModel>& data);
    void refresh();

    int uid() const { return m_uid; }
    PlotWidget* plot() const { return m_plot; }
    SelectionWidget* selection() const { return m_selection; }

signals:
    void parameterSelectionChanged(int pid);
    void sensorSelectionChanged(int uid);

private:
    SelectionWidget* m_selection;
    PlotWidget* m_plot;
    int m_uid = -1;
};

} // namespace torvane
