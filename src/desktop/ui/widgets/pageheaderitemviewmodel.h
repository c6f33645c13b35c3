#pragma once

#include <QMetaType>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "obd/ecus/iecu.h"

namespace torvane {

// One entry of a page header's ECU box; never changed once built, so it may
// be handed between threads.
struct PageHeaderItemViewModel {
    PageHeaderItemViewModel(obd::EcuId id, QString text)
        : id(id)
        , text(std::move(text))
    {
    }

    const obd::EcuId id;
    const QString text;
};

using PageHeaderItems = std::vector<std::shared_ptr<PageHeaderItemViewModel>>;

// The display text of an ECU: its description without " Control Module",
// " - " and its short name ("Engine Control Module", "ECM" -> "Engine - ECM");
// the name alone when "Control Module" is still left in the description.
QString pageHeaderItemText(obd::IEcu& ecu);

// The entry of an ECU: its id and its display text.
std::shared_ptr<PageHeaderItemViewModel> buildPageHeaderItemViewModel(const std::shared_ptr<obd::IEcu>& ecu);

} // namespace torvane

Q_DECLARE_METATYPE(torvane::PageHeaderItems)
Q_DECLARE_METATYPE(std::optional<obd::EcuId>)
