#pragma once

// Stand-in for the account feature's live data: a value that observers are
// told about whenever it is posted. GUI thread only. The account feature's
// own work replaces it.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace torvane {

// The signed-in user; an empty pointer means signed out.
struct UserModel {
    std::string email;
};

template <typename T>
class LiveDataObserver {
public:
    virtual ~LiveDataObserver() = default;
    virtual void onChanged(const std::shared_ptr<T>& value) = 0;
};

template <typename T>
class LiveData {
public:
    std::shared_ptr<T> value() const { return m_value; }
    void post(std::shared_ptr<T> value)
    {
        m_value = std::move(value);
        const auto observers = m_observers;
        for (LiveDataObserver<T>* observer : observers)
            observer->onChanged(m_value);
    }
    void attach(LiveDataObserver<T>* observer) { m_observers.push_back(observer); }
    void detach(LiveDataObserver<T>* observer)
    {
        m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
    }

private:
    std::shared_ptr<T> m_value;
    std::vector<LiveDataObserver<T>*> m_observers;
};

// An observer that remembers what it is attached to and detaches on destruction.
template <typename Base>
class Observer : public Base {
public:
    ~Observer() override { detachAll(); }

    template <typename Notifier>
    void attachTo(const std::shared_ptr<Notifier>& notifier)
    {
        notifier->attach(this);
        std::weak_ptr<Notifier> weak = notifier;
        m_detachers.push_back([this, weak] {
            if (auto n = weak.lock())
                n->detach(this);
        });
    }
    void detachAll()
    {
        auto detachers = std::move(m_detachers);
        m_detachers.clear();
        for (auto& detach : detachers)
            detach();
    }

private:
    std::vector<std::function<void()>> m_detachers;
};

} // namespace torvane
