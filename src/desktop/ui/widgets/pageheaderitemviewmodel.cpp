/*
 * Turns an ECU into an entry for the header's box.
 */
#include "ui/widgets/pageheaderitemviewmodel.h"

namespace torvane {

QString pageHeaderItemText(obd::IEcu& ecu)
{
    QString text = QString::fromStdString(ecu.description());
    text.remove(QStringLiteral(" Control Module"), Qt::CaseSensitive);
    const QString name = QString::fromStdString(ecu.name());
    // The removal needs the leading space, so a description that begins with "Control Module"
    // keeps it and ends here.
    if (text.contains(QStringLiteral("Control Module"), Qt::CaseSensitive))
        return name;
    return text + QStringLiteral(" - ") + name;
}

std::shared_ptr<PageHeaderItemViewModel> buildPageHeaderItemViewModel(const std::shared_ptr<obd::IEcu>& ecu)
{
    // The ECU must not be null; it is dereferenced unchecked.
    return std::make_shared<PageHeaderItemViewModel>(ecu->id(), pageHeaderItemText(*ecu));
}

} // namespace torvane
