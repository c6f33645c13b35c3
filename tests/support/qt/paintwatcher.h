#pragma once

#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>

#include <map>

namespace torvane::test {

// Notes the paints of the objects it is installed on: a window's paints (its
// update requests), each widget's paint events and the region they covered
// together.
class PaintWatcher : public QObject {
public:
    int windowPaints = 0;
    std::map<QObject*, int> paints;
    QRegion painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::UpdateRequest)
            ++windowPaints;
        if (event->type() == QEvent::Paint) {
            ++paints[watched];
            painted += static_cast<QPaintEvent*>(event)->region();
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace torvane::test
