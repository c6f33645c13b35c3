/*
 * Delivers calls of a chosen member function to a list of observers and keeps both ends of each
 * attachment in step. Notifier::notify packs the function and its arguments into an Event, which
 * is then applied to each observer in order of attachment. Observer::attachTo records the link on
 * both sides, so whichever object is destroyed first can remove itself from the other. The
 * pointers are not owned, and calls must be serialised from outside.
 */
#pragma once

#include <algorithm>
#include <cstddef>
#include <tuple>
#include <type_traits>
#include <vector>

namespace vantrel {

template <typename T>
class INotifier {
public:
    virtual ~INotifier() = default;
    virtual void attach(T* observer) = 0;
    virtual void detach(T* observer) = 0;
};

// One pending observer call.
template <typename T>
class AbstractEvent {
public:
    virtual ~AbstractEvent() = default;
    virtual void apply(T* observer) = 0;
};

// Marks an argument slot that a call does not use.
struct DefaultArgument {};

// Holds copies of the function pointer and the arguments, so an event does not depend on the
// caller's variables. Slots are filled from the left, because the first DefaultArgument ends the
// argument list.
template <typename T, typename F, typename A1 = DefaultArgument, typename A2 = DefaultArgument,
          typename A3 = DefaultArgument, typename A4 = DefaultArgument, typename A5 = DefaultArgument>
class Event : public AbstractEvent<T> {
public:
    explicit Event(F function, A1 a1 = {}, A2 a2 = {}, A3 a3 = {}, A4 a4 = {}, A5 a5 = {})
        : m_function(function)
        , m_a1(a1)
        , m_a2(a2)
        , m_a3(a3)
        , m_a4(a4)
        , m_a5(a5)
    {
    }

    void apply(T* observer) override
    {
        if (!observer)
            return;
        callWith(observer, m_a1, m_a2, m_a3, m_a4, m_a5);
    }

private:
    template <typename... Used>
    void call(T* observer, const Used&... used)
    {
        (observer->*m_function)(used...);
    }

    // Drops the trailing unused slots before calling.
    template <typename... Args>
    void callWith(T* observer, const Args&... args)
    {
        dispatch(observer, std::tuple<>(), args...);
    }

    template <typename... Done>
    void dispatch(T* observer, const std::tuple<Done...>& done)
    {
        std::apply([&](const auto&... used) { call(observer, used...); }, done);
    }

    // Moves one argument at a time from the waiting list into `done`. With slots (int,
    // DefaultArgument, ...) the int goes into `done`, then the marker picks the overload above,
    // which calls the function with the int alone. With five used slots the list simply runs out
    // and ends in the same overload.
    template <typename... Done, typename Next, typename... Rest>
    void dispatch(T* observer, const std::tuple<Done...>& done, const Next& next, const Rest&... rest)
    {
        if constexpr (std::is_same_v<Next, DefaultArgument>) {
            dispatch(observer, done);
        } else {
            // The tuple holds references to the event's own members, so no argument is copied on
            // the way to the call.
            dispatch(observer, std::tuple_cat(done, std::tuple<const Next&>(next)), rest...);
        }
    }

    F m_function;
    A1 m_a1;
    A2 m_a2;
    A3 m_a3;
    A4 m_a4;
    A5 m_a5;
};

template <typename T>
class Notifier;

// Observer base: remembers the notifiers it is attached to; whichever of the
// two dies first clears the other's memory of it.
template <typename T>
class Observer : public T {
public:
    Observer() = default;
    Observer(const Observer&) = delete;
    Observer& operator=(const Observer&) = delete;

    ~Observer() override
    {
        std::vector<INotifier<T>*> notifiers;
        // The list is emptied first, so the loop runs over a local copy that nothing called from
        // detach can change.
        notifiers.swap(m_notifiers);
        for (INotifier<T>* notifier : notifiers)
            notifier->detach(this);
    }

protected:
    void attachTo(INotifier<T>* notifier)
    {
        if (!notifier)
            return;
        notifier->attach(this);
        // Only this record lets the destructor detach; an observer passed straight to
        // Notifier::attach is not remembered here.
        m_notifiers.push_back(notifier);
    }

    void detachFrom(INotifier<T>* notifier)
    {
        if (!notifier)
            return;
        remove(notifier);
        notifier->detach(this);
    }

private:
    friend class Notifier<T>;

    // Forgets the notifier without calling it back, which is what ~Notifier needs while it is
    // being destroyed.
    void remove(INotifier<T>* notifier)
    {
        m_notifiers.erase(std::remove(m_notifiers.begin(), m_notifiers.end(), notifier), m_notifiers.end());
    }

    std::vector<INotifier<T>*> m_notifiers;
};

// Calls one member function of T on every attached observer. No lock: the
// owner serialises attach, detach and notify.
template <typename T>
class Notifier : public virtual INotifier<T> {
public:
    Notifier() = default;
    Notifier(const Notifier&) = delete;
    Notifier& operator=(const Notifier&) = delete;

    ~Notifier() override
    {
        std::vector<T*> observers;
        observers.swap(m_observers);
        for (T* observer : observers) {
            // A plain T may be attached as well; it keeps no list, so there is nothing to clear.
            if (auto* base = dynamic_cast<Observer<T>*>(observer))
                base->remove(this);
        }
    }

    void attach(T* observer) override { m_observers.push_back(observer); }

    void detach(T* observer) override
    {
        m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
    }

protected:
    // The constraint keeps a ready-made Event out of this template, which would otherwise match it
    // better than the AbstractEvent overload below.
    template <typename F, typename... A>
        requires std::is_member_function_pointer_v<F>
    void notify(F function, const A&... args)
    {
        static_assert(sizeof...(A) <= 5, "at most five arguments");
        Event<T, F, A...> event(function, args...);
        applyToAll(event);
    }

    void notify(AbstractEvent<T>& event) { applyToAll(event); }

private:
    void applyToAll(AbstractEvent<T>& event)
    {
        // The size is read again after each call: an observer attached during
        // the delivery is called in the same delivery.
        for (std::size_t i = 0; i < m_observers.size(); ++i)
            event.apply(m_observers[i]);
    }

protected:
    std::vector<T*> m_observers;
};

} // namespace vantrel
