/*
 * Gives each new fake controller its own Configuration; the other members keep the defaults the
 * header sets.
 */
#include "fakeapplicationcontroller.h"

#include "services/settings/configuration.h"

namespace torvane::test {

FakeApplicationController::FakeApplicationController()
    : m_configuration(std::make_shared<Configuration>())
{
}

FakeApplicationController::~FakeApplicationController() = default;

} // namespace torvane::test
