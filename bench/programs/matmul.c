// Arrays: 64 x 64 integer matrix products, the matrices stored flat.
#include <stdio.h>

// Cell (i, j) lies at i * 64 + j, so (1, 2) is element 66. The output must not overlap the inputs,
// which are still being read as c is filled.
static void multiply(const long* a, const long* b, long* c) {
    for (long i = 0; i < 64; i++) {
        for (long j = 0; j < 64; j++) {
            long s = 0;
            for (long k = 0; k < 64; k++) {
                s = s + a[i * 64 + k] * b[k * 64 + j];
            }
            c[i * 64 + j] = s % 1000003;
        }
    }
}

int main(void) {
    static long a[4096], b[4096], c[4096];
    for (long i = 0; i < 64; i++) {
        for (long j = 0; j < 64; j++) {
            a[i * 64 + j] = (i + j) % 7;
            b[i * 64 + j] = (i * j) % 5;
        }
    }
    long check = 0;
    for (long round = 0; round < 150; round++) {
        multiply(a, b, c);
        // Feeds a product cell back into a, so the next round's input depends on this one and its
        // multiplication can't simply be reused.
        a[round % 4096] = c[(round * 7) % 4096] % 11;
        check = (check + c[round % 4096]) % 1000003;
    }
    printf("%ld\n", check);
    printf("Result: %d\n", 0);
    return 0;
}
