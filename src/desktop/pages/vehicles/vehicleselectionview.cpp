/*
 * Shows a modal choice between the stored vehicle profiles and a new one. The constructor only
 * builds the widgets; init runs from the event loop afterwards, connects the view model and the
 * buttons, and then loads the list. Each combo box entry carries its profile id as data, which OK
 * hands back to the view model. Creating a profile closes this dialog and opens another on the
 * same parent.
 */
#include "pages/vehicles/vehicleselectionview.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "pages/vehicles/newvehicleview.h"
#include "platform/platformhooks.h"
#include "services/iapplicationcontroller.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/style/fonts.h"
#include "ui/widgets/button.h"
#include "ui/widgets/elidingcombobox.h"
#include "ui/widgets/pageframes.h"
#include "ui/widgets/panel.h"

namespace torvane {

VehicleSelectionView::VehicleSelectionView(IApplicationController* controller, QWidget* parent)
    : Dialog(parent, true)
    , m_controller(controller)
    , m_vehicleCombo(new ElidingComboBox(this))
    , m_createButton(createButton(torvane::tr(TXT_Create_a_new_profile), this))
    , m_okButton(createButton(torvane::tr(TXT_Ok), this))
    , m_cancelButton(createButton(torvane::tr(TXT_Cancel), this))
{
    // Without a controller the view model gets no manager and delivers an empty list. It has no
    // QObject parent, since the unique_ptr owns it.
    m_viewModel =
        std::make_unique<VehicleSelectionViewModel>(controller ? controller->vehicleManager() : nullptr, nullptr);

    const QString title = torvane::tr(TXT_Unrecognized_Vehicle);
    setWindowTitle(title);
    setHeader(QPixmap(QStringLiteral(":/image/logo-white.png")), title);

    auto* label =
        new QLabel(torvane::tr(TXT_Select_existing_vehicle_profile_or_create_a_new_one) + QLatin1Char('.'), this);
    label->setFont(largeFont());

    QFrame* panel = createPanel(this, appliedDarkTheme());
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setSpacing(12);
    panelLayout->setContentsMargins(12, 12, 12, 12);
    panelLayout->addWidget(label);
    panelLayout->addWidget(m_vehicleCombo);

    auto* buttons = new QDialogButtonBox(Qt::Horizontal, this);
    // The roles decide where the box places the buttons; init listens to the buttons' own clicked
    // signals, not to the box's accepted or rejected.
    buttons->addButton(m_createButton, QDialogButtonBox::DestructiveRole);
    buttons->addButton(m_okButton, QDialogButtonBox::AcceptRole);
    buttons->addButton(m_cancelButton, QDialogButtonBox::DestructiveRole);
    QFrame* buttonFrame = createButtonFrame(this, buttons);

    auto* content = new QWidget(this);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(panel, 1);
    layout->addWidget(buttonFrame, 0, Qt::AlignBottom);
    setContentWidget(content);

    setModal(true);
    // Changing the window flags hides a visible widget, so this belongs before the dialog is
    // shown.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Puts off connecting and loading until the event loop runs. With this as context the call is
    // dropped if the dialog is destroyed first.
    QTimer::singleShot(0, this, &VehicleSelectionView::init);
}

VehicleSelectionView::~VehicleSelectionView() = default;

void VehicleSelectionView::init()
{
    // Must precede load, which emits the list before it returns. The handler appends without
    // clearing, so it counts on a single load.
    connect(m_viewModel.get(), &VehicleSelectionViewModel::stateChanged, this,
            [this](const QList<std::shared_ptr<VehicleSelectionItemViewModel>>& items) {
                for (const auto& item : items)
                    m_vehicleCombo->addItem(item->text, QVariant(item->id));
            });
    connect(m_createButton, &QPushButton::clicked, this, [this] {
        dismiss();
        openNewVehicleDialog();
    });
    connect(m_okButton, &QPushButton::clicked, this, [this] {
        // The combo box and the view model are still used after dismiss, so the dialog must not be
        // destroyed within that call. With an empty list the id is an empty string.
        dismiss();
        const QString id = m_vehicleCombo->currentData(Qt::UserRole).toString();
        m_viewModel->select(id);
    });
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    m_viewModel->load();
}

void VehicleSelectionView::openNewVehicleDialog()
{
    // This dialog is about to go: the new one belongs to its parent.
    auto* dialog = new NewVehicleView(m_controller, parentWidget());
    // Nobody holds on to the new dialog, so it deletes itself when finished.
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->show();
}

} // namespace torvane
