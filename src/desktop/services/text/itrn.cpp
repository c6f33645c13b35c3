#include "services/text/itrn.h"

namespace torvane {

ITrn::~ITrn() = default;

} // namespace torvane
