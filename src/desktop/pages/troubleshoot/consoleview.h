#pragma once

#include <QWidget>

#include <memory>

class QDoubleSpinBox;
class QLineEdit;
class QPushButton;

namespace torvane {

class CPlainTextEdit;
class ConsoleViewModel;
class ConnectivityManager;
class IApplicationController;
class PageHeaderView;

// The adapter console: a command line, a time-out and a Send button above a
// running transcript of request lines and the adapter's replies. Usable only
// while an adapter is connected; a disconnection empties the transcript.
class ConsoleView : public QWidget {
    Q_OBJECT
public:
    ConsoleView(IApplicationController* context, PageHeaderView* header, QWidget* parent);
    ~ConsoleView() override;

    // The box's seconds as whole milliseconds, rounded half up.
    static int timeoutMs(double seconds);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void setUp(bool dark);
    void send();
    void setBusy(bool busy, bool connected);
    void appendResponse(const QString& response);
    void onConnected();
    void onDisconnected();

    PageHeaderView* m_header;
    QLineEdit* m_command;
    CPlainTextEdit* m_transcript;
    QPushButton* m_send;
    QDoubleSpinBox* m_timeout;
    ConsoleViewModel* m_viewModel;
    std::shared_ptr<ConnectivityManager> m_manager;
};

} // namespace torvane
