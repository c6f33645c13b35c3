#pragma once

#include <QColor>
#include <QGraphicsScene>
#include <QList>
#include <QMap>
#include <QMargins>
#include <QWidget>

#include <memory>

#include "ui/plot/plotdatamodel.h"
#include "ui/plot/plotitemviewmodel.h"

class QGridLayout;

namespace torvane {

class Plot;
class PlotHAxis;
class PlotLegend;
class PlotView;

// Live series over a sliding time window: one view with the time axis under
// it and one value scale per series, alternately left and right of the view.
// Series are keyed by uid; samples reach the screen at the next refresh.
class PlotWidget : public QWidget {
    Q_OBJECT

public:
    explicit PlotWidget(QWidget* parent = nullptr);
    ~PlotWidget() override;

    // Replaces a series of the same uid.
    void addSeries(const std::shared_ptr<PlotItemViewModel>& item);
    // Ignored for a uid without a series.
    void addSample(int uid, const std::shared_ptr<PlotDataModel>& sample);
    void refresh();
    void setTimeWindow(int seconds);
    void setDarkMode(bool dark);
    void clear();
    // The room around the view, its legends and its time axis (16 pixels on
    // every side unless set).
    void setMargins(const QMargins& margins);

    int timeWindow() const { return m_timeWindow; }
    PlotView* view() const { return m_view; }
    PlotHAxis* axis() const { return m_axis; }
    QGridLayout* gridLayout() const { return m_layout; }
    QGraphicsScene* scene() { return &m_scene; }
    std::shared_ptr<Plot> series(int uid) const { return m_plots.value(uid); }
    int seriesCount() const { return static_cast<int>(m_plots.size()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The curves and the time axis to the view's new size.
    void followView();
    void updateTimeAxis();
    int timeTickCount(const QString& label) const;
    void layOut();
    // On a short widget the time axis gives its title's line to the view.
    void fitAxisTitle();

    QGraphicsScene m_scene;
    PlotView* m_view;
    PlotHAxis* m_axis;
    QGridLayout* m_layout;
    QMargins m_margins;
    int m_timeWindow = 1;
    QMap<int, std::shared_ptr<Plot>> m_plots;
    // Each series' own colour; it is drawn in the view's shade of it.
    QMap<int, QColor> m_colors;
    // Legends in the order they came, per side: the newest stands outermost.
    QList<PlotLegend*> m_leftLegends;
    QList<PlotLegend*> m_rightLegends;
    bool m_darkMode = false;
};

} // namespace torvane
