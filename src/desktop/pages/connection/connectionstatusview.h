#pragma once

#include <memory>

#include "pages/connection/connectionstatusviewmodel.h"
#include "ui/widgets/dialog.h"

class QProgressBar;
class QPushButton;

namespace torvane {

class CTreeWidget;
class IApplicationController;

// The dialog the user watches while the program connects to the adapter:
// a timed row for each step reached, a progress bar, Cancel while the attempt
// runs and Close once it has ended. It starts the attempt on the event
// loop's first turn after it was made and closes itself one second after a
// successful connection. Closing it does not stop the attempt.
class ConnectionStatusView : public Dialog {
    Q_OBJECT
public:
    ConnectionStatusView(IApplicationController* controller, QWidget* parent);
    ~ConnectionStatusView() override;

    QSize sizeHint() const override;

private:
    void init();
    void onStateChanged(const std::shared_ptr<ConnectionStatusViewModel::ViewState>& state);
    void setBusy(bool busy);
    void showFailedBar();

    CTreeWidget* m_tree;
    QProgressBar* m_progressBar;
    QPushButton* m_closeButton;
    QPushButton* m_cancelButton;
    std::unique_ptr<ConnectionStatusViewModel> m_viewModel;
};

} // namespace torvane
