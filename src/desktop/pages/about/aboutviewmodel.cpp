/*
 * Keeps the version given at construction as a QString and emits it on every refresh call.
 */
#include "pages/about/aboutviewmodel.h"

namespace torvane {

AboutViewModel::AboutViewModel(const std::string& version, QObject* parent)
    : QObject(parent)
    , m_version(QString::fromStdString(version))
{
}

AboutViewModel::~AboutViewModel() = default;

void AboutViewModel::refresh()
{
    emit stateChanged(m_version);
}

} // namespace torvane
