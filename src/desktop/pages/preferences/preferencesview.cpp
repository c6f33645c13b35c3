/*
 * Puts the general page and the OK and Cancel buttons into a modal dialog and decides what closing
 * it does to the pending choices. The page and the dialog share one view model: the page fills it,
 * OK applies it and Cancel asks it whether anything would be lost. The size code makes room for
 * the page's wrapped notes, whose height depends on the width.
 */
#include "pages/preferences/preferencesview.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "pages/preferences/generalpreferenceview.h"
#include "pages/preferences/preferencesviewmodel.h"
#include "services/iapplicationcontroller.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/widgets/button.h"
#include "ui/widgets/messageprompt.h"
#include "ui/widgets/pageframes.h"

namespace torvane {

// The members are initialised in the header's order, so m_viewModel must stay declared before
// m_generalView, which is built from it. The controller is used at once and must not be null.
PreferencesView::PreferencesView(IApplicationController* controller, QWidget* parent)
    : Dialog(parent, true)
    , m_okButton(createButton(torvane::tr(TXT_Ok), this))
    , m_cancelButton(createButton(torvane::tr(TXT_Cancel), this))
    , m_viewModel(std::make_shared<PreferencesViewModel>(controller->obdSettings(), controller->guiSettings()))
    , m_generalView(new GeneralPreferenceView(m_viewModel, this))
{
    // The header band and the button strip of the program's other dialogs.
    setHeader(QPixmap(QStringLiteral(":/image/logo-white.png")), torvane::tr(TXT_Preferences));
    setWindowTitle(torvane::tr(TXT_Preferences));

    auto* content = new QWidget(this);
    // Null until here; sizeHint and resizeEvent test for it, as Qt may ask for either earlier.
    m_content = content;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* tabs = new QTabWidget(content);
    tabs->addTab(m_generalView, torvane::tr(TXT_General));
    auto* tabFrame = new QWidget(content);
    auto* tabLayout = new QVBoxLayout(tabFrame);
    tabLayout->setContentsMargins(9, 9, 9, 9);
    tabLayout->addWidget(tabs);
    // The stretch gives extra height to the tabs, while the button strip keeps its own.
    layout->addWidget(tabFrame, 1);
    auto* buttons = new QDialogButtonBox(Qt::Horizontal, content);
    buttons->addButton(m_okButton, QDialogButtonBox::AcceptRole);
    buttons->addButton(m_cancelButton, QDialogButtonBox::RejectRole);
    layout->addWidget(createButtonFrame(content, buttons), 0);
    setContentWidget(content);

    // Connected once: a dialog shown again (restored from minimised) must not
    // apply and prompt twice for one click.
    connect(m_okButton, &QPushButton::clicked, this, &PreferencesView::onOk);
    connect(m_cancelButton, &QPushButton::clicked, this, &PreferencesView::onCancel);
}

PreferencesView::~PreferencesView() = default;

QSize PreferencesView::sizeHint() const
{
    // At least 360 wide, then the height is corrected for that width: content with a hint of 300
    // that needs 340 adds 40, and content that needs 280 adds nothing, since the difference is
    // held at 0 or more.
    QSize hint = Dialog::sizeHint();
    hint.setWidth(std::max(hint.width(), 360));
    if (m_content && m_content->hasHeightForWidth()) {
        const int extra = m_content->heightForWidth(hint.width()) - m_content->sizeHint().height();
        hint.setHeight(hint.height() + std::max(0, extra));
    }
    return hint;
}

// Worked out again at each resize, because a narrower dialog wraps the notes into more lines. A
// wider one gets a lower minimum back.
void PreferencesView::resizeEvent(QResizeEvent* event)
{
    // The header's layout places the content at its size hint: the wrapped
    // notes need their height at this width.
    if (m_content && m_content->hasHeightForWidth())
        m_content->setMinimumHeight(m_content->heightForWidth(width()));
    Dialog::resizeEvent(event);
}

void PreferencesView::onOk()
{
    // The values are already written when the prompt appears. A change of the units alone makes
    // apply return false, so the dialog closes without a prompt.
    if (m_viewModel->apply())
        MessagePrompt(torvane::tr(TXT_Please_restart_the_application_for_the_changes_to_take_effect)).exec();
    done(0);
}

void PreferencesView::onCancel()
{
    // isChanged compares values and does not count clicks: a choice set back to the stored one
    // closes without a question.
    if (!m_viewModel->isChanged()) {
        done(0);
        return;
    }
    MessagePrompt prompt(torvane::tr(TXT_Preferences_modified));
    prompt.setInformativeText(torvane::tr(TXT_Discard_changes));
    prompt.setIcon(QMessageBox::Warning);
    prompt.setButtons(QMessageBox::Discard | QMessageBox::Cancel);
    // With any other answer the dialog stays open and the pending choices are kept. Leaving
    // through OK or through Cancel gives the same result code, 0.
    if (prompt.exec() == QMessageBox::Discard)
        done(0);
}

} // namespace torvane
