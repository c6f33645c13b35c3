#pragma once

#include <memory>

#include "ui/widgets/dialog.h"

class QPushButton;
class QResizeEvent;

namespace torvane {

class GeneralPreferenceView;
class IApplicationController;
class PreferencesViewModel;

// The modal Preferences dialog. OK writes the pending choices (and asks for a
// restart when the language or the theme changed); Cancel asks before it
// drops pending changes; Escape and the title bar close without asking and
// without writing.
class PreferencesView : public Dialog {
    Q_OBJECT
public:
    PreferencesView(IApplicationController* controller, QWidget* parent);
    ~PreferencesView() override;

    // Tall enough for the wrapped notes at the dialog's width.
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void onOk();
    void onCancel();

    QPushButton* m_okButton;
    QPushButton* m_cancelButton;
    std::shared_ptr<PreferencesViewModel> m_viewModel;
    GeneralPreferenceView* m_generalView;
    QWidget* m_content = nullptr;
};

} // namespace torvane
