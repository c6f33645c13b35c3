#pragma once

#include <QColor>
#include <QGraphicsScene>
#include <QList>
#include <QWidget>

#include <memory>
#include <vector>

class QBrush;
class QGraphicsPathItem;
class QPainterPath;
class QPen;

namespace vantrel {
class PlotCalc;
}

namespace torvane {

class HistogramBarsItem;
class PlotHAxis;
class PlotLegend;
class PlotView;

// The histogram of one sensor's sampled values: bins of equal width along a
// value axis whose ticks are the bin edges, one bar per bin as tall as its
// count, and a count axis that doubles as the bins fill. The bars and their
// count labels are three items, kept from one redraw to the next.
class HistogramWidget : public QWidget {
    Q_OBJECT
public:
    explicit HistogramWidget(QWidget* parent = nullptr);
    ~HistogramWidget() override;

    void setDarkMode(bool dark);
    void setCountLabelsVisible(bool visible);
    // Back to the empty histogram of the range 0..1, without a title.
    void reset();
    // The axis title and the range framed before the first value.
    void setSensor(const QString& label, double minimum, double maximum);
    void setValues(const QList<qreal>& values);

    // The bin of each value: index (value − lower) / width, held within the
    // bins. Empty for no bins.
    static std::vector<int> countBins(const QList<qreal>& values, int lower, double binWidth, int bins);

    // For tests and benchmarks.
    PlotView* view() const { return m_view; }
    PlotHAxis* axis() const { return m_axis; }
    PlotLegend* legend() const { return m_legend; }
    HistogramBarsItem* barsItem() const { return m_barsItem; }
    QGraphicsPathItem* insideLabelsItem() const { return m_insideLabelsItem; }
    QGraphicsPathItem* aboveLabelsItem() const { return m_aboveLabelsItem; }
    int lower() const;
    int upper() const;
    int binCount() const;
    double binWidth() const { return m_binWidth; }
    qsizetype valueCount() const { return m_values.size(); }
    bool countLabelsVisible() const { return m_countLabels; }
    // The count a bar of the full plot height stands for: the count axis' top.
    int countTop() const { return m_countTop; }
    // Lays out the pending values now (the widget redraws on the next turn
    // of the event loop otherwise).
    void redraw();

private:
    void clearItems();
    void setBars(const QList<QRectF>& bars, const QPen& pen, const QBrush& brush);
    // Makes the item, or gives the one there what changed.
    void setItem(QGraphicsPathItem** item, const QPainterPath& path, const QPen& pen, const QBrush& brush);
    bool updateRange(const QList<qreal>& values);
    bool updateMinMax(const QList<qreal>& values);
    bool applyRange(int decimals);
    int fittingTickCount(int decimals) const;
    void updateValueLabels(int count);
    void updateCountScale(const std::vector<int>& bins);
    // The top and tick count of the count axis for a scale, on this height.
    void countAxisFor(int countMax, int* top, int* ticks) const;

    QGraphicsScene m_scene;
    PlotView* m_view;
    PlotHAxis* m_axis;
    PlotLegend* m_legend;
    HistogramBarsItem* m_barsItem = nullptr;
    QGraphicsPathItem* m_insideLabelsItem = nullptr;
    QGraphicsPathItem* m_aboveLabelsItem = nullptr;
    std::shared_ptr<vantrel::PlotCalc> m_calc;
    int m_countMax = 100;
    // What the bars are scaled to and the count axis is labelled to.
    int m_countTop = 100;
    int m_countTicks = 0;
    double m_binWidth = 1.0;
    QList<qreal> m_values;
    double m_minimum = 0.0;
    double m_maximum = 1.0;
    bool m_rescale = true;
    bool m_countRescale = true;
    bool m_countLabels = false;
    bool m_dark = false;
    QColor m_barColor;
};

} // namespace torvane
