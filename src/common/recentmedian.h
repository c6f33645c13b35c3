#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

namespace vantrel {

// The median of the last N values added: how long something usually takes,
// which a single outlier does not move, while a lasting change of pace soon
// counts.
template <typename T, std::size_t N>
class RecentMedian {
public:
    void add(T value)
    {
        m_values[m_next] = value;
        m_next = (m_next + 1) % N;
        m_count = std::min(m_count + 1, N);
    }
    void clear()
    {
        m_count = 0;
        m_next = 0;
    }
    // How many values the median is taken of (at most N).
    std::size_t count() const { return m_count; }
    // The middle value (the upper one of an even count); T{} before any.
    T median() const
    {
        if (m_count == 0)
            return T{};
        std::array<T, N> values = m_values;
        const auto middle = values.begin() + static_cast<std::ptrdiff_t>(m_count / 2);
        std::nth_element(values.begin(), middle, values.begin() + static_cast<std::ptrdiff_t>(m_count));
        return *middle;
    }
    // The lowest value kept; T{} before any.
    T lowest() const { return m_count == 0 ? T{} : *std::min_element(m_values.begin(), m_values.begin() + used()); }
    // The highest value kept; T{} before any.
    T highest() const { return m_count == 0 ? T{} : *std::max_element(m_values.begin(), m_values.begin() + used()); }

private:
    std::ptrdiff_t used() const { return static_cast<std::ptrdiff_t>(m_count); }

    std::array<T, N> m_values{};
    std::size_t m_count = 0;
    std::size_t m_next = 0;
};

} // namespace vantrel
