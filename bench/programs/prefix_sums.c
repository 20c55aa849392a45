// Arrays: prefix sums over 100,000 integers, then range sums read from them.
#include <stdio.h>

// Rebuilds a prefix-sum table modulo 1000000007 after each one-element change, then answers range
// sums by subtracting two of its entries.
static void build(const long* xs, long* sums) {
    long s = 0;
    for (long i = 0; i < 100000; i++) {
        s = (s + xs[i]) % 1000000007;
        sums[i] = s;
    }
}

int main(void) {
    static long xs[100000], sums[100000];
    for (long i = 0; i < 100000; i++) xs[i] = (i * 7919) % 10007;
    long check = 0;
    for (long round = 0; round < 200; round++) {
        xs[round] = round;
        build(xs, sums);
        for (long q = 0; q < 1000; q++) {
            long lo = (q * 37 + round) % 50000;
            long hi = lo + 40000;
            // The difference covers lo + 1 through hi; adding the modulus keeps the value
            // non-negative before the remainder.
            check = (check + sums[hi] - sums[lo] + 1000000007) % 1000000007;
        }
    }
    printf("%ld\n", check);
    printf("Result: %d\n", 0);
    return 0;
}
