#pragma once

#include <QColor>
#include <QMetaType>
#include <QString>

namespace torvane {

// The status triple of the main window's status bar.
struct MainViewItemViewModel {
    QString connectionText;
    QColor connectionColor;
    QString interfaceText;
    QString protocolText;
};

} // namespace torvane

Q_DECLARE_METATYPE(torvane::MainViewItemViewModel)
