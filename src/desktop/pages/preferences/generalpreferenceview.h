#pragma once

#include <QWidget>

#include <memory>

class QButtonGroup;
class QComboBox;

namespace torvane {

class PreferencesViewModel;

// The general page of the preferences: the language, the system of
// measurement and the colour theme. Each choice goes to the view model at
// once; each time the page is shown, the controls show the pending values.
class GeneralPreferenceView : public QWidget {
    Q_OBJECT
public:
    GeneralPreferenceView(std::shared_ptr<PreferencesViewModel> viewModel, QWidget* parent);
    ~GeneralPreferenceView() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showPendingValues();

    std::shared_ptr<PreferencesViewModel> m_viewModel;
    QComboBox* m_languages;
    QButtonGroup* m_unitSystems;
    QButtonGroup* m_themes;
};

} // namespace torvane
