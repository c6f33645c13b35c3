#pragma once

#include "ui/widgets/torvanepage.h"

namespace torvane {

class IApplicationController;

// Main-window page holding the ECU information, the adapter console and the adapter data log in a tab widget, built on
// the first event-loop turn; until then only the header shows. All views share the page's header.
class TroubleshootView : public TorvanePage {
    Q_OBJECT
public:
    TroubleshootView(IApplicationController* context, QWidget* parent);
    ~TroubleshootView() override;

private:
    void createTabs();

    IApplicationController* m_context;
};

} // namespace torvane
