#pragma once

// Stand-ins for the live-data tab's views that come later (see PlaceholderView); each
// view's own work removes its entry here.

#include <QString>

#include "ui/widgets/placeholderview.h"

namespace torvane {

class IApplicationController;

class HistogramView : public PlaceholderView {
    Q_OBJECT
public:
    HistogramView(IApplicationController*, PageHeaderView* header, QWidget* parent)
        : PlaceholderView(header, true, QStringLiteral("HistogramView"), parent)
    {
    }
};

} // namespace torvane
