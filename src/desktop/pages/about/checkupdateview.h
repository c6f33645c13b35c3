#pragma once

#include <QString>

#include <memory>

#include "pages/about/checkupdateitemviewmodel.h"
#include "ui/widgets/dialog.h"

class QDialogButtonBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace torvane {

class CheckUpdateViewModel;
class IApplicationController;

// Checks for a newer program version once the event loop turns: a busy bar
// and Cancel while the request runs, then the answer with Close, and "Go to
// downloads" when there is an update or the check failed. Closing the dialog
// drops a request still running.
class CheckUpdateView : public Dialog {
    Q_OBJECT
public:
    CheckUpdateView(IApplicationController* controller, QWidget* parent);
    ~CheckUpdateView() override;

private:
    void setUp();
    void onLoaded(const std::shared_ptr<CheckUpdateItemViewModel>& item);
    void showDownloadButton();

    const QString m_currentVersion;
    QProgressBar* m_progressBar;
    QLabel* m_resultLabel;
    QPushButton* m_cancelButton;
    QPushButton* m_downloadButton;
    QDialogButtonBox* m_buttonBox = nullptr;
    // Gone once the dialog is closed.
    std::unique_ptr<CheckUpdateViewModel> m_viewModel;
};

} // namespace torvane
