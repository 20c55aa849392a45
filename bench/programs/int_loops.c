// Loops over integers: a nested loop of mixed arithmetic with a branch.
#include <stdio.h>

static long mix(long n) {
    long acc = 0;
    for (long i = 0; i < n; i++) {
        long j = 0;
        while (j < 100) {
            long v = (i * 31 + j * 17) % 1009;
            if (v % 3 == 0) {
                acc = acc + v;
            } else {
                acc = acc ^ v;
            }
            j = j + 1;
        }
        acc = acc % 1000000007;
    }
    return acc;
}

int main(void) {
    printf("%ld\n", mix(400000));
    printf("Result: %d\n", 0);
    return 0;
}
