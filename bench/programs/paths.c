// Recursion: lattice paths counted by two calls per level, two parameters.
#include <stdio.h>

static long paths(long r, long c) {
    if (r == 0 || c == 0) return 1;
    return paths(r - 1, c) + paths(r, c - 1);
}

int main(void) {
    long total = 0;
    for (long k = 0; k < 3; k++) {
        total = total + paths(14 + k % 2, 14);
    }
    printf("%ld\n", total);
    printf("Result: %d\n", 0);
    return 0;
}
