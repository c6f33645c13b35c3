#include "translations/itrn.h"

namespace torvane {

ITrn::~ITrn() = default;

} // namespace torvane
