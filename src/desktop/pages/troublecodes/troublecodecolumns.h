#pragma once

namespace torvane {

// The columns of every table of trouble codes on this page (the code lists,
// the freeze frame's code and the built-in table), in their order.
enum TroubleCodeColumn { CodeColumn, SystemColumn, ManufacturerColumn, DescriptionColumn, TroubleCodeColumnCount };

} // namespace torvane
