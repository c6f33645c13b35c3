#pragma once

#include <QDialog>

#include <memory>

class QPushButton;

namespace torvane {

class GeneralPreferenceView;
class IApplicationController;
class PreferencesViewModel;

// The modal Preferences dialog. OK writes the pending choices (and asks for a
// restart when the language or the theme changed); Cancel asks before it
// drops pending changes; Escape and the title bar close without asking and
// without writing.
class PreferencesView : public QDialog {
    Q_OBJECT
public:
    PreferencesView(IApplicationController* controller, QWidget* parent);
    ~PreferencesView() override;

private:
    void onOk();
    void onCancel();

    QPushButton* m_okButton;
    QPushButton* m_cancelButton;
    std::shared_ptr<PreferencesViewModel> m_viewModel;
    GeneralPreferenceView* m_generalView;
};

} // namespace torvane
