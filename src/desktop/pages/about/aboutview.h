#pragma once

#include <QString>

#include <memory>

#include "ui/widgets/dialog.h"

class QLabel;
class QPushButton;

namespace torvane {

class AboutViewModel;
class IApplicationController;

// The program's name, version, rights and warranty notices, and the credits
// for the works of others that the program ships with.
class AboutView : public Dialog {
    Q_OBJECT
public:
    AboutView(IApplicationController* controller, QWidget* parent);
    ~AboutView() override;

public slots:
    // "Version" and the version.
    void setVersionText(const QString& version);

private:
    void setUp();

    QLabel* m_versionLabel;
    QPushButton* m_closeButton;
    std::unique_ptr<AboutViewModel> m_viewModel;
};

} // namespace torvane
