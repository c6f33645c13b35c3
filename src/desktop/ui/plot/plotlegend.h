#pragma once

#include <QColor>
#include <QFontMetrics>
#include <QStringList>
#include <QWidget>

namespace torvane {

// The value scale of one series beside a plot view, with the series' name
// turned along it and underlined in the series colour. Side 0 stands left of
// the view, side 1 right of it.
class PlotLegend : public QWidget {
    Q_OBJECT

public:
    PlotLegend(int side, const QString& title, QWidget* parent = nullptr);
    ~PlotLegend() override;

    void setRange(int min, int max, int steps);
    void setColor(const QColor& color);
    void setDarkMode(bool dark);

    // The number of scale intervals that fit the current height.
    int maxTickCount() const;
    QStringList labels() const;
    int labelWidth() const;
    int scaleWidth() const;
    int titleHeight() const;
    // The box label `index` (0 the lowest) is drawn into; empty past the ends.
    QRect labelBox(int index) const;
    // The labels drawn, lowest first: from the lowest on, every label, or
    // every second, third... (the first stride whose labels keep half a line
    // apart), and the highest when it keeps apart from them. On a short scale
    // labels are left out rather than run together; their ticks stay.
    QList<int> shownLabels() const;

    int side() const { return m_side; }
    QString title() const { return m_title; }
    QColor color() const { return m_color; }
    int minimum() const { return m_min; }
    int maximum() const { return m_max; }
    int steps() const { return m_steps; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int drawnSteps() const;
    double tickY(int index) const;
    // The labels and their widest width, worked out once per range: the
    // legend is painted far more often than its range changes.
    void layOutLabels();
    void drawTitle(QPainter& painter);
    void drawScale(QPainter& painter);

    int m_side;
    QString m_title;
    QFontMetrics m_metrics;
    QColor m_color = Qt::black;
    int m_min = 0;
    int m_max = 1;
    int m_steps = 1;
    bool m_darkMode = false;
    int m_reportedHeight = -1;
    QStringList m_labels;
    int m_labelWidth = 0;
};

} // namespace torvane
