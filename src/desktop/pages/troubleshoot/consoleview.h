#pragma once

#include <memory>

#include "ui/widgets/pageview.h"

class QDoubleSpinBox;
class QLineEdit;
class QPushButton;

namespace torvane {

class CPlainTextEdit;
class ConsoleViewModel;
class IApplicationController;
class PageHeaderView;

// The adapter console: a command line, a time-out and a Send button above a
// running transcript of request lines and the adapter's replies. Usable only
// while an adapter is connected; a disconnection empties the transcript.
// It reads nothing on a showing, and does not depend on the ECU.
class ConsoleView : public PageView {
    Q_OBJECT
public:
    ConsoleView(IApplicationController* context, PageHeaderView* header, QWidget* parent);
    ~ConsoleView() override;

    // The box's seconds as whole milliseconds, rounded half up.
    static int timeoutMs(double seconds);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void createLayout() override;
    void createConnections() override;
    void load() override {}
    void onConnected() override;
    void onDisconnected() override;
    void send();
    void setBusy(bool busy, bool connected);
    void appendResponse(const QString& response);

    // The theme when the view was made: the layout built later follows it.
    const bool m_dark;
    QLineEdit* m_command;
    CPlainTextEdit* m_transcript;
    QPushButton* m_send;
    QDoubleSpinBox* m_timeout;
    std::unique_ptr<ConsoleViewModel> m_viewModel;
};

} // namespace torvane
