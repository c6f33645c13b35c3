#pragma once

#include <memory>

#include "services/account/authcontroller.h"

namespace torvane {

// The authentication controller's callback of an account view model: while
// the model lives, its state signal carries a Success, or a Failure with the
// error's message.
template <typename Success, typename Failure, typename Model, typename State>
AuthController::Callback outcomeCallback(std::weak_ptr<Model> weak, void (Model::*signal)(std::shared_ptr<State>))
{
    return [weak = std::move(weak), signal](Result<Unit, Error> result) {
        auto self = weak.lock();
        if (!self)
            return;
        if (result.value) {
            (self.get()->*signal)(std::make_shared<Success>());
        } else if (result.error) {
            auto failure = std::make_shared<Failure>();
            failure->message = QString::fromStdString(result.error->message());
            (self.get()->*signal)(failure);
        }
    };
}

} // namespace torvane
