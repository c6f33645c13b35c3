#include "pages/preferences/preferencesview.h"

#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "pages/preferences/generalpreferenceview.h"
#include "pages/preferences/preferencesviewmodel.h"
#include "services/iapplicationcontroller.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/widgets/button.h"
#include "ui/widgets/messageprompt.h"

namespace torvane {

PreferencesView::PreferencesView(IApplicationController* controller, QWidget* parent)
    : QDialog(parent)
    , m_okButton(createButton(torvane::tr(TXT_Ok), this))
    , m_cancelButton(createButton(torvane::tr(TXT_Cancel), this))
    , m_viewModel(std::make_shared<PreferencesViewModel>(controller->obdSettings(), controller->guiSettings()))
    , m_generalView(new GeneralPreferenceView(m_viewModel, this))
{
    setWindowTitle(torvane::tr(TXT_Preferences));
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::CustomizeWindowHint |
                   Qt::WindowCloseButtonHint);

    auto* layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignTop);
    auto* tabs = new QTabWidget(this);
    tabs->addTab(m_generalView, torvane::tr(TXT_General));
    layout->addWidget(tabs);
    auto* buttons = new QDialogButtonBox(Qt::Horizontal, this);
    buttons->addButton(m_okButton, QDialogButtonBox::AcceptRole);
    buttons->addButton(m_cancelButton, QDialogButtonBox::RejectRole);
    layout->addWidget(buttons, 0, Qt::AlignBottom);
    setModal(true);

    // Connected once: a dialog shown again (restored from minimised) must not
    // apply and prompt twice for one click.
    connect(m_okButton, &QPushButton::clicked, this, &PreferencesView::onOk);
    connect(m_cancelButton, &QPushButton::clicked, this, &PreferencesView::onCancel);
}

PreferencesView::~PreferencesView() = default;

void PreferencesView::onOk()
{
    if (m_viewModel->apply())
        MessagePrompt(torvane::tr(TXT_Please_restart_the_application_for_the_changes_to_take_effect)).exec();
    done(0);
}

void PreferencesView::onCancel()
{
    if (!m_viewModel->isChanged()) {
        done(0);
        return;
    }
    MessagePrompt prompt(torvane::tr(TXT_Preferences_modified));
    prompt.setInformativeText(torvane::tr(TXT_Discard_changes));
    prompt.setIcon(QMessageBox::Warning);
    prompt.setButtons(QMessageBox::Discard | QMessageBox::Cancel);
    if (prompt.exec() == QMessageBox::Discard)
        done(0);
}

} // namespace torvane
