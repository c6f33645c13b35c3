#pragma once

// Stand-ins for the diagnostics tab's views that come later (see PlaceholderView); each
// view's own work removes its entry here.

#include <QString>

#include "ui/widgets/placeholderview.h"

namespace torvane {

class IApplicationController;

class ServiceRoutinesView : public PlaceholderView {
    Q_OBJECT
public:
    ServiceRoutinesView(IApplicationController*, PageHeaderView* header, QWidget* parent)
        : PlaceholderView(header, true, QStringLiteral("ServiceRoutinesView"), parent)
    {
    }
};

} // namespace torvane
