// Internal to the tracker's sources: small helpers that several of them use.
#pragma once

#include <algorithm>
#include <climits>

namespace quorvex::tracker {

// Visitor made of lambdas, one per alternative of a variant.
template <class... F>
struct overloaded : F... {
    using F::operator()...;
};
template <class... F>
overloaded(F...) -> overloaded<F...>;

// A wide whole number stuck to the limits of int.
constexpr int clamp_to_int(long long v) noexcept {
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

}  // namespace quorvex::tracker
