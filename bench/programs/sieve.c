// Arrays: the sieve of Eratosthenes below 100,000, run again and again.
#include <stdio.h>

// Counts the primes below 100,000 by clearing multiples in the caller's array, which each call
// refills so that no round depends on the last.
static long count_primes(long* flags) {
    long n = 100000;
    for (long i = 0; i < n; i++) flags[i] = 1;
    flags[0] = 0;
    flags[1] = 0;
    long p = 2;
    while (p * p < n) {
        if (flags[p] == 1) {
            // Smaller multiples of p have a smaller prime factor and are already cleared: for 5,
            // marking starts at 25.
            long m = p * p;
            while (m < n) {
                flags[m] = 0;
                m = m + p;
            }
        }
        p = p + 1;
    }
    long count = 0;
    for (long i = 0; i < n; i++) count = count + flags[i];
    return count;
}

int main(void) {
    static long flags[100000];
    long total = 0;
    for (long round = 0; round < 300; round++) {
        total = total + count_primes(flags) + round % 2;
    }
    printf("%ld\n", total);
    printf("Result: %d\n", 0);
    return 0;
}
