#pragma once

#include <QFontMetrics>
#include <QStringList>
#include <QWidget>

namespace torvane {

// The time axis under a plot view: a top line, evenly spaced ticks with their
// labels and the title centred at the bottom.
class PlotHAxis : public QWidget {
    Q_OBJECT

public:
    explicit PlotHAxis(QWidget* parent = nullptr);
    ~PlotHAxis() override;

    void setTitle(const QString& title);
    // A short plot gives the title's line to its view: the title is kept but
    // neither drawn nor given room.
    void setTitleShown(bool shown);
    bool titleShown() const { return m_titleShown; }
    // The height the axis asks for with its title and without it.
    int titledHeight() const;
    int untitledHeight() const;
    // One tick per label.
    void setLabels(const QStringList& labels);
    void setDarkMode(bool dark);

    int tickCount() const { return m_tickCount; }
    int textWidth(const QString& text) const;
    QString title() const { return m_title; }
    QStringList labels() const { return m_labels; }
    // The box the label of tick `index` is drawn into.
    QRect labelBox(int index) const;
    // The ticks whose labels are drawn: from the newest (right) end on, each
    // label that keeps a gap to the one drawn before; the others are left
    // out, so labels never run together on a narrow axis.
    QList<int> shownLabels() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double tickX(int index) const;

    QFontMetrics m_metrics;
    QString m_title;
    bool m_titleShown = true;
    QStringList m_labels;
    int m_tickCount = 2;
    bool m_darkMode = false;
};

} // namespace torvane
