#pragma once

namespace obd {

// Ordering of the maps keyed by an enumeration. Enumerations carry no
// visibility of their own, so a std::map keyed by one would leak its
// instantiations from the shared library; this comparator stays hidden and
// keeps them inside.
template <typename Enum>
struct EnumOrder {
    bool operator()(Enum a, Enum b) const { return a < b; }
};

} // namespace obd
