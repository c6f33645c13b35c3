#pragma once

#include <memory>
#include <utility>

#include "pages/connection/connectioninfoviewmodel.h"
#include "ui/widgets/dialog.h"

class QLabel;
class QPushButton;

namespace torvane {

class IApplicationController;

// The connection details: its state, the method and settings it was opened
// with, the adapter's interface and scantool names, the vehicle protocol and
// the OBD standard, as a form of nine rows. It follows every connection and
// disconnection while it is open.
class ConnectionInfoView : public Dialog {
    Q_OBJECT
public:
    ConnectionInfoView(IApplicationController* controller, QWidget* parent);
    ~ConnectionInfoView() override;

private:
    void init();
    void showRecord(const std::shared_ptr<ConnectionInfoItemViewModel>& record);
    void refresh();

    QLabel* m_stateLabel;
    QLabel* m_methodLabel;
    QLabel* m_baudRateLabel;
    QLabel* m_targetLabel;
    QLabel* m_portLabel;
    QLabel* m_interfaceLabel;
    QLabel* m_scantoolLabel;
    QLabel* m_protocolLabel;
    QLabel* m_standardLabel;
    QPushButton* m_closeButton;
    std::unique_ptr<ConnectionInfoViewModel> m_viewModel;
};

} // namespace torvane
