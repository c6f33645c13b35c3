#pragma once

#include "ui/widgets/torvanepage.h"

namespace torvane {

class IApplicationController;

// Main-window page holding the live-data views in a tab widget, built on the first
// event-loop turn; until then only the header shows. All views share the
// page's header.
class MonitorView : public TorvanePage {
    Q_OBJECT
public:
    MonitorView(IApplicationController* context, QWidget* parent);
    ~MonitorView() override;

private:
    void createTabs();

    IApplicationController* m_context;
};

} // namespace torvane
