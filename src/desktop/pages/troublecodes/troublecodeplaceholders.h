#pragma once

// Stand-ins for the trouble-code tab's views that come later (see PlaceholderView); each
// view's own work removes its entry here.

#include <QString>

#include "ui/widgets/placeholderview.h"

namespace torvane {

class IApplicationController;

class DtcDatabaseView : public PlaceholderView {
    Q_OBJECT
public:
    DtcDatabaseView(IApplicationController*, PageHeaderView* header, QWidget* parent)
        : PlaceholderView(header, false, QStringLiteral("DtcDatabaseView"), parent)
    {
    }
};

} // namespace torvane
