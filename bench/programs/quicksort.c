// Arrays: recursive quicksort (Lomuto partition) of 200,000 pseudo-random
// integers through a pointer, several times over.
#include <stdio.h>

// Refills one array from a seeded generator, sorts it in place by recursive partitioning, and
// folds three of its elements into a checksum.
static void fill(long* a, long seed) {
    long x = seed;
    for (long i = 0; i < 200000; i++) {
        x = (x * 1103515245 + 12345) % 2147483648;
        a[i] = x % 1000000;
    }
}

static long partition(long* a, long lo, long hi) {
    long pivot = a[(lo + hi) / 2];
    // Parking the pivot at hi keeps it out of the scan below.
    a[(lo + hi) / 2] = a[hi];
    a[hi] = pivot;
    long store = lo;
    for (long i = lo; i < hi; i++) {
        if (a[i] < pivot) {
            long t = a[i];
            a[i] = a[store];
            a[store] = t;
            store = store + 1;
        }
    }
    // Everything before store is below the pivot, so this swap puts the pivot in its final place.
    a[hi] = a[store];
    a[store] = pivot;
    return store;
}

static void quicksort(long* a, long lo, long hi) {
    if (lo < hi) {
        long p = partition(a, lo, hi);
        // Leaving p out shrinks both ranges, so the recursion ends even when all elements are
        // equal.
        quicksort(a, lo, p - 1);
        quicksort(a, p + 1, hi);
    }
}

int main(void) {
    static long a[200000];
    long check = 0;
    for (long round = 0; round < 12; round++) {
        fill(a, round + 1);
        quicksort(a, 0, 199999);
        check = (check + a[0] + a[99999] * 3 + a[199999] * 7) % 1000003;
    }
    printf("%ld\n", check);
    printf("Result: %d\n", 0);
    return 0;
}
