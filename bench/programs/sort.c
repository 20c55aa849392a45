// Arrays: shell sort of 20,000 pseudo-random integers, several times over.
#include <stdio.h>

// Refills one array per round from a seeded generator, sorts it with shrinking gaps, and folds
// three elements into a checksum.
static void fill(long* a, long seed) {
    long x = seed;
    for (long i = 0; i < 20000; i++) {
        x = (x * 1103515245 + 12345) % 2147483648;
        a[i] = x % 100000;
    }
}

static void shell_sort(long* a) {
    long n = 20000;
    long gap = n / 2;
    while (gap > 0) {
        for (long i = gap; i < n; i++) {
            long v = a[i];
            long j = i;
            // Testing j >= gap first keeps a[j - gap] from reading before the array.
            while (j >= gap && a[j - gap] > v) {
                a[j] = a[j - gap];
                j = j - gap;
            }
            a[j] = v;
        }
        // The gaps run 10000, 5000 and so on to 1; that last pass is a plain insertion sort, which
        // completes the order.
        gap = gap / 2;
    }
}

int main(void) {
    static long a[20000];
    long check = 0;
    for (long round = 0; round < 40; round++) {
        fill(a, round + 1);
        shell_sort(a);
        check = (check + a[0] + a[9999] * 3 + a[19999] * 7) % 1000003;
    }
    printf("%ld\n", check);
    printf("Result: %d\n", 0);
    return 0;
}
