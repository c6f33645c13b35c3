#pragma once

#include "ui/widgets/torvanepage.h"

namespace torvane {

class IApplicationController;

// Main-window page holding the trouble-code views in a tab widget, built on the first
// event-loop turn; until then only the header shows. All views share the
// page's header.
class TroubleCodePage : public TorvanePage {
    Q_OBJECT
public:
    TroubleCodePage(IApplicationController* context, QWidget* parent);
    ~TroubleCodePage() override;

private:
    void createTabs();

    IApplicationController* m_context;
};

} // namespace torvane
