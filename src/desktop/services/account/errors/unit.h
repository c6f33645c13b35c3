#pragma once

namespace torvane {

// The value of a call that succeeds without a result.
struct Unit {};

} // namespace torvane
