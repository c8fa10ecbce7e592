// Reads lines "SP t p latitude" and prints, with every digit of a double,
// the seawater properties the program derives from them:
// "SR CT pt0 sigma0 z". For the comparison with an independent
// implementation (check_teos10.py).
#include "seawater/teos10.h"

#include <cstdio>

int main() {
    double sp = 0, t = 0, p = 0, latitude = 0;
    while (std::scanf("%lf %lf %lf %lf", &sp, &t, &p, &latitude) == 4) {
        namespace s = xelo::teos10;
        const double sr = s::referenceSalinity(sp);
        const double ct = s::conservativeTemperature(sr, t, p);
        std::printf("%.17g %.17g %.17g %.17g %.17g\n", sr, ct, s::potentialTemperature(sr, t, p),
                    s::sigma0(sr, ct), s::heightFromPressure(p, latitude));
    }
    return 0;
}
