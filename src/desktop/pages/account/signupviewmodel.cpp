#include "pages/account/signupviewmodel.h"

#include "services/account/authcontroller.h"
#include "services/account/inputchecks.h"

namespace torvane {

std::shared_ptr<SignupViewModel> SignupViewModel::create()
{
    return std::shared_ptr<SignupViewModel>(new SignupViewModel, [](SignupViewModel* model) {
        if (model)
            model->deleteLater();
    });
}

SignupViewModel::SignupViewModel()
    : QObject(nullptr)
    , m_authController(std::make_shared<AuthController>())
{
    qRegisterMetaType<std::shared_ptr<ViewState>>("std::shared_ptr<torvane::SignupViewModel::ViewState>");
}

SignupViewModel::~SignupViewModel() = default;

QString SignupViewModel::validateEmail(const QString& address) const
{
    return torvane::validateEmail(address);
}

QString SignupViewModel::validatePassword(const QString& password) const
{
    return torvane::validatePassword(password);
}

void SignupViewModel::signup(const QString& email, const QString& password)
{
    emit signupStateChanged(std::make_shared<SignupInProgress>());
    std::weak_ptr<SignupViewModel> weak = weak_from_this();
    m_authController->signupWithEmail(email, password, [weak](Result<Unit, Error> result) {
        auto self = weak.lock();
        if (!self)
            return;
        if (result.value) {
            emit self->signupStateChanged(std::make_shared<SignupSuccess>());
        } else if (result.error) {
            auto failure = std::make_shared<SignupFailure>();
            failure->message = QString::fromStdString(result.error->message());
            emit self->signupStateChanged(failure);
        }
    });
}

} // namespace torvane
