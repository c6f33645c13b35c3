#include "pages/account/resetpasswordviewmodel.h"

#include "services/account/authcontroller.h"
#include "services/account/inputchecks.h"
#include "services/settings/localsettings.h"

namespace torvane {

std::shared_ptr<ResetPasswordViewModel> ResetPasswordViewModel::create()
{
    return std::shared_ptr<ResetPasswordViewModel>(new ResetPasswordViewModel, [](ResetPasswordViewModel* model) {
        if (model)
            model->deleteLater();
    });
}

ResetPasswordViewModel::ResetPasswordViewModel()
    : QObject(nullptr)
    , m_authController(std::make_shared<AuthController>())
    , m_localSettings(LocalSettings::instance())
{
    qRegisterMetaType<std::shared_ptr<ViewState>>("std::shared_ptr<torvane::ResetPasswordViewModel::ViewState>");
}

ResetPasswordViewModel::~ResetPasswordViewModel() = default;

QString ResetPasswordViewModel::email() const
{
    return m_localSettings->email();
}

QString ResetPasswordViewModel::validateEmail(const QString& address) const
{
    return torvane::validateEmail(address);
}

void ResetPasswordViewModel::reset(const QString& email)
{
    emit stateChanged(std::make_shared<InProgress>());
    std::weak_ptr<ResetPasswordViewModel> weak = weak_from_this();
    m_authController->resetPassword(email, [weak](Result<Unit, Error> result) {
        auto self = weak.lock();
        if (!self)
            return;
        if (result.value) {
            emit self->stateChanged(std::make_shared<Success>());
        } else if (result.error) {
            auto failure = std::make_shared<Failure>();
            failure->message = QString::fromStdString(result.error->message());
            emit self->stateChanged(failure);
        }
    });
}

} // namespace torvane
