/*
 * Does fraction arithmetic with 64-bit intermediates and stores the results back in 32 bits. Add
 * and Multiply change the object itself and leave the result unreduced, so callers call Reduce
 * when they need small terms.
 */
#include "interchange/niff/rational.h"

namespace niff {

std::int64_t GreatestCommonDivisor(std::int64_t a, std::int64_t b) {
    if (a < 0) a = -a;
    if (b < 0) b = -b;
    while (b != 0) {
        const std::int64_t r = a % b;
        a = b;
        b = r;
    }
    return a;
}

std::int64_t LeastCommonMultiple(std::int64_t a, std::int64_t b) {
    if (a == 0 || b == 0) return 0;
    const std::int64_t g = GreatestCommonDivisor(a, b);
    // Dividing before multiplying keeps the intermediate value small.
    return g == 0 ? 0 : a / g * b;
}

bool Rational::Reduce() {
    const std::int64_t g = GreatestCommonDivisor(num, den);
    if (g <= 1) return false;
    num = std::int32_t(num / g);
    den = std::int32_t(den / g);
    return true;
}

Rational& Rational::Add(const Rational& other) {
    const std::int64_t l = LeastCommonMultiple(den, other.den);
    // With a denominator of 0 on either side the sum leaves this fraction as it was.
    if (l == 0) return *this;
    const std::int64_t a = std::int64_t(num) * (l / den);
    const std::int64_t b = std::int64_t(other.num) * (l / other.den);
    // For 1/4 + 1/8, l is 8 and the sum 2 + 1 over 8.
    num = std::int32_t(a + b);
    den = std::int32_t(l);
    return *this;
}

Rational& Rational::Multiply(const Rational& other) {
    num = std::int32_t(std::int64_t(num) * other.num);
    den = std::int32_t(std::int64_t(den) * other.den);
    return *this;
}

Rational& Rational::Swap() {
    const std::int32_t n = num;
    num = den;
    den = n;
    return *this;
}

int Rational::Compare(const Rational& other) const {
    const std::int64_t l = LeastCommonMultiple(den, other.den);
    // A fraction over 0 compares as equal to anything.
    if (l == 0) return 0;
    const std::uint32_t a = std::uint32_t(std::int64_t(num) * (l / den));
    const std::uint32_t b = std::uint32_t(std::int64_t(other.num) * (l / other.den));
    return a < b ? -1 : a > b ? 1 : 0;
}

}  // namespace niff
