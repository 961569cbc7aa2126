#pragma once
// A fraction of two 32-bit integers for the times of NIFF time slices and durations. Sums take
// the least common multiple of the denominators; comparisons cross-multiply over it and compare
// the products as unsigned 32-bit numbers, so that a numerator of -1 lies above every real
// value and serves as "none".
#include <cstdint>

namespace niff {

struct Rational {
    std::int32_t num = 0;
    std::int32_t den = 1;

    Rational() = default;
    constexpr Rational(std::int32_t n, std::int32_t d) : num(n), den(d) {}

    static constexpr Rational None() { return {-1, 1}; }

    // Divides both by their greatest common divisor; true when that changed them.
    bool Reduce();
    Rational& Add(const Rational& other);
    Rational& Multiply(const Rational& other);
    Rational& MultiplyBy(std::int32_t factor) { return Multiply({factor, 1}); }
    Rational& Swap();
    // -1, 0 or 1 as this is below, equal to or above OTHER.
    int Compare(const Rational& other) const;
    bool Equals(const Rational& other) const { return Compare(other) == 0; }
    bool Less(const Rational& other) const { return Compare(other) < 0; }

    // The smaller of A and B by Compare (A when equal).
    static Rational Min(const Rational& a, const Rational& b) { return b.Less(a) ? b : a; }
};

// The greatest common divisor of the magnitudes; a zero operand yields the other.
std::int64_t GreatestCommonDivisor(std::int64_t a, std::int64_t b);
// The least common multiple; 0 when either is 0 (a fraction over 0 takes part in no sum).
std::int64_t LeastCommonMultiple(std::int64_t a, std::int64_t b);

}  // namespace niff
