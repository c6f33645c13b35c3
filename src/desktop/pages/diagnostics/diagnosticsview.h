#pragma once

#include "ui/widgets/torvanepage.h"

namespace torvane {

class IApplicationController;

// Main-window page holding the monitor and test-result views in a tab widget, built on the first
// event-loop turn; until then only the header shows. All views share the
// page's header.
class DiagnosticsView : public TorvanePage {
    Q_OBJECT
public:
    DiagnosticsView(IApplicationController* context, QWidget* parent);
    ~DiagnosticsView() override;

private:
    void createTabs();

    IApplicationController* m_context;
};

} // namespace torvane
