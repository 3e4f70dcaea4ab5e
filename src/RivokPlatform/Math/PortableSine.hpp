#pragma once

namespace rivok {

/// A sine that gives the same bits on every machine: glibc chooses FMA or
/// plain code for std::sin by processor, so its last bit may differ between
/// peers. Cody–Waite reduction by π/2 split in three parts, then fixed
/// polynomials, with only +, − and × (never fused, -ffp-contract=off).
/// Within 2 ulp of std::sin for |x| ≤ 1e6; NaN for NaN and infinities.
double portableSin(double x);

}  // namespace rivok
