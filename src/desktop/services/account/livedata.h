#pragma once

#include "common/notifier.h"
#include "services/account/livedataobserver.h"
#include "services/uicontext.h"

#include <memory>

namespace torvane {

// An observable value for the GUI: a subclass posts new values from any
// thread; each is delivered on a later turn of the GUI thread's event loop
// (never inside post), in posting order, one pass per value: the value is
// set, then every observer is called in attach order, also one that attaches
// during the pass. Attaching delivers nothing: an observer reads value().
// Values still queued when the live data is destroyed are dropped.
template <typename T>
class LiveData : public vantrel::Notifier<LiveDataObserver<T>> {
public:
    LiveData() = default;

    // The current value; GUI thread.
    std::shared_ptr<T> value() const { return m_value; }

protected:
    void post(const std::shared_ptr<T>& value)
    {
        m_context.post([this, value] { deliver(value); });
    }
    // Sets the value without telling anybody (the initial value).
    void setInitialValue(const std::shared_ptr<T>& value) { m_value = value; }

private:
    void deliver(const std::shared_ptr<T>& value)
    {
        m_value = value;
        this->notify(&LiveDataObserver<T>::onChanged, value);
    }

    std::shared_ptr<T> m_value;
    // Declared last, destroyed first: closures still queued find it gone.
    UiContext m_context;
};

} // namespace torvane
