#pragma once

#include <cmath>

namespace vanisk::tune {

// The natural logarithm from frexp, +, * and / only. The C libraries' log
// differ in the last bit (glibc's against mingw's x87 code), and the tuning's
// noise and its sums of dB pick between near-equal settings, so a library log
// could make Linux and Windows propose different settings for one clip. These
// operations are exact IEEE on every build, so this gives one result
// everywhere, within 3 ulp of the true logarithm. Defined for positive finite x.
inline double portableLog(double x) {
    int exponent = 0;
    double mantissa = std::frexp(x, &exponent);  // in [0.5, 1)
    if (mantissa < 0.70710678118654752440) {
        mantissa *= 2.0;
        exponent -= 1;
    }
    // ln m = 2 atanh t with t = (m - 1) / (m + 1), |t| < 0.172: the series'
    // terms fall by t^2 < 0.03, so 12 of them reach below half an ulp.
    const double t = (mantissa - 1.0) / (mantissa + 1.0);
    const double t2 = t * t;
    double series = 1.0 / 23.0;
    for (int k = 10; k >= 0; --k) series = 1.0 / (2 * k + 1) + t2 * series;
    // ln 2 in two parts, so that the exponent's share keeps full precision.
    const double ln2High = 6.93147180369123816490e-01;
    const double ln2Low = 1.90821492927058770002e-10;
    return exponent * ln2High + (2.0 * t * series + exponent * ln2Low);
}

}  // namespace vanisk::tune
