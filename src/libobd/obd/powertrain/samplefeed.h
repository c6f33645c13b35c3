#pragma once

// The class-wide sample sets of the computed parameters (one set per ECU id,
// kept across fetches and guarded by the class's lock), and the feeding of
// one update's inputs into the sets of the ECUs that the update serves.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "obd/ecus/iecu.h"
#include "obd/framework/powertrainparameter.h"
#include "obd/libobd.h"
#include "obd/scheduling/iobdproxy.h"

namespace obd {

// Makes a sample set with its default settings.
template <typename Data>
struct MakeSampleSet {
    std::shared_ptr<Data> operator()() const { return std::make_shared<Data>(); }
};

// The ECU's sample set, made by `make` when the map has none for it. The
// caller holds the map's lock.
template <typename Data, typename Make>
Data& SampleSetOf(std::map<unsigned, std::shared_ptr<Data>>& sets, unsigned ecuId, const Make& make)
{
    std::shared_ptr<Data>& entry = sets[ecuId];
    if (!entry)
        entry = make();
    return *entry;
}

// Under `lock`: what `read` gives for the ECU's sample set, or 0 when the map
// has none for it.
template <typename Data, typename Read>
double ReadSampleSet(const std::map<unsigned, std::shared_ptr<Data>>& sets, std::mutex& lock, const IEcu& ecu,
                     const Read& read)
{
    std::lock_guard guard(lock);
    auto it = sets.find(ecu.id());
    return it == sets.end() ? 0.0 : read(*it->second);
}

// Under `lock`: whether the ECU's sample set holds a computed value; an ECU
// that never answered has none (and shows none, rather than a 0).
template <typename Data>
bool HasSampleValue(const std::map<unsigned, std::shared_ptr<Data>>& sets, std::mutex& lock, const IEcu& ecu)
{
    std::lock_guard guard(lock);
    auto it = sets.find(ecu.id());
    return it != sets.end() && it->second->hasValue();
}

// The ECUs of the proxy's list, in list order, for which `accept` holds.
template <typename Accept>
std::vector<std::shared_ptr<IEcu>> EcusWhere(IObdProxy& proxy, const Accept& accept)
{
    std::vector<std::shared_ptr<IEcu>> ecus;
    for (const auto& ecu : proxy.ecus()) {
        if (accept(*ecu))
            ecus.push_back(ecu);
    }
    return ecus;
}

// One update's view of a class-wide map of sample sets: the ECUs it serves,
// whose missing sets it makes with `make`, and the class's lock.
template <typename Data, typename Make = MakeSampleSet<Data>>
class SampleFeed {
public:
    SampleFeed(std::map<unsigned, std::shared_ptr<Data>>& sets, std::mutex& lock,
               std::vector<std::shared_ptr<IEcu>> ecus, Make make = Make())
        : m_sets(sets)
        , m_lock(lock)
        , m_ecus(std::move(ecus))
        , m_make(std::move(make))
    {
    }

    const std::vector<std::shared_ptr<IEcu>>& ecus() const { return m_ecus; }

    // Under the lock, hands each ECU's set, in list order, to visit(set, ecu).
    template <typename Visit>
    void forEach(const Visit& visit) const
    {
        std::lock_guard guard(m_lock);
        for (const auto& ecu : m_ecus)
            visit(SampleSetOf(m_sets, ecu->id(), m_make), *ecu);
    }

    // Makes the sets that are missing.
    void prepare() const
    {
        forEach([](Data&, const IEcu&) {});
    }

    // Stamps an input with the current tick, then hands the tick with each
    // ECU's set to add(set, tick, ecu) as forEach does.
    template <typename Add>
    void feed(const Add& add) const
    {
        const uint32_t tick = GetTickMs();
        forEach([&](Data& set, const IEcu& ecu) { add(set, tick, ecu); });
    }

    // As forEach, for the ECUs for which answered(ecu) holds (asked before
    // the lock is taken).
    template <typename Answered, typename Visit>
    void forEachWhere(const Answered& answered, const Visit& visit) const
    {
        std::vector<std::shared_ptr<IEcu>> chosen;
        for (const auto& ecu : m_ecus) {
            if (answered(*ecu))
                chosen.push_back(ecu);
        }
        std::lock_guard guard(m_lock);
        for (const auto& ecu : chosen)
            visit(SampleSetOf(m_sets, ecu->id(), m_make), *ecu);
    }

    // As forEach, for the ECUs that answered the member's request only: a
    // sample is never made of an answer that did not come.
    template <typename Visit>
    void forEachAnswered(PowertrainParameter& member, const Visit& visit) const
    {
        forEachWhere([&member](const IEcu& ecu) { return !member.values(ecu, UNIT_SYSTEM_METRIC).empty(); }, visit);
    }

    // As feed, for the ECUs that answered the member's request only.
    template <typename Add>
    void feed(PowertrainParameter& member, const Add& add) const
    {
        const uint32_t tick = GetTickMs();
        forEachAnswered(member, [&](Data& set, const IEcu& ecu) { add(set, tick, ecu); });
    }

    // As feed, for the ECUs that answered the lambda source.
    template <typename Source, typename Add>
    void feedLambda(Source& source, const Add& add) const
    {
        const uint32_t tick = GetTickMs();
        forEachWhere([&source](const IEcu& ecu) { return source.answered(ecu); },
                     [&](Data& set, const IEcu& ecu) { add(set, tick, ecu); });
    }

private:
    std::map<unsigned, std::shared_ptr<Data>>& m_sets;
    std::mutex& m_lock;
    std::vector<std::shared_ptr<IEcu>> m_ecus;
    Make m_make;
};

} // namespace obd
