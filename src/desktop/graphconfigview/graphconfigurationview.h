#pragma once

#include "widget/dialog.h"

namespace torvane {

class IApplicationController;

// Stand-in for the graph configuration dialog until the real one lands: the
// real constructor, a titled header and a Close button that dismisses it, so
// finished() is emitted as the real dialog emits it.
class GraphConfigurationView : public Dialog {
    Q_OBJECT
public:
    GraphConfigurationView(IApplicationController* controller, QWidget* parent);
    ~GraphConfigurationView() override;
};

} // namespace torvane
