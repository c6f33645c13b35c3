#include "pages/vehicles/vehicledialoglayout.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QVBoxLayout>

#include "pages/vehicles/vehicleprofilewidget.h"
#include "ui/widgets/dialog.h"
#include "ui/widgets/pageframes.h"

namespace torvane {

void placeProfileForm(QFrame* panel, VehicleProfileWidget* form)
{
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    layout->addWidget(form);
}

void setProfileDialogContent(Dialog* dialog, std::initializer_list<DialogSection> sections, QDialogButtonBox* buttons)
{
    QFrame* buttonFrame = createButtonFrame(dialog, buttons);
    auto* content = new QWidget(dialog);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const DialogSection& section : sections)
        layout->addWidget(section.widget, section.stretch);
    layout->addWidget(buttonFrame, 0);
    dialog->setContentWidget(content);
    dialog->setModal(true);
    dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

QSize widenedProfileDialogSize(const QSize& natural)
{
    return QSize(static_cast<int>(natural.width() * 1.3), natural.height());
}

} // namespace torvane
