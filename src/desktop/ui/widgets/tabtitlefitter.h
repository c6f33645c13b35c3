#pragma once

#include <QObject>
#include <QStringList>

class QTabWidget;

namespace torvane {

// Keeps every tab of a tab widget in view: when the titles on one line are
// wider than the widget, each title of several words is shown on two lines,
// broken at the blank nearest its middle, instead of the tab bar scrolling
// the last tabs out of sight; the tabs then grow to hold both lines. The
// titles are read when the fitter is made; it is the tab widget's child and
// follows its resizes.
class TabTitleFitter : public QObject {
    Q_OBJECT
public:
    explicit TabTitleFitter(QTabWidget* tabs);
    ~TabTitleFitter() override;

    // The title on two lines, or as it is when it is one word.
    static QString twoLines(const QString& title);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fit();

    QTabWidget* m_tabs;
    QStringList m_titles;
};

} // namespace torvane
