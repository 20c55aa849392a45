// Structs through calls: small records built, passed and returned by value.
#include <stdio.h>

// Accumulates five million small records passed and returned by value, sampling a weighted sum of
// the running record every thousandth step.
typedef struct { long a, b, c; } V;

static V make(long k) { V v = {k % 97, (k * 3) % 89, (k * 7) % 83}; return v; }

static V add(V x, V y) {
    // Reducing each field keeps it below 1000003, so the sums cannot overflow however long the
    // loop runs.
    V v = {(x.a + y.a) % 1000003, (x.b + y.b) % 1000003, (x.c + y.c) % 1000003};
    return v;
}

static long weight(V v) { return v.a + 2 * v.b + 3 * v.c; }

int main(void) {
    V acc = make(1);
    long check = 0;
    for (long k = 0; k < 5000000; k++) {
        acc = add(acc, make(k));
        if (k % 1000 == 0) check = (check + weight(acc)) % 1000003;
    }
    printf("%ld\n", check);
    printf("%ld\n", weight(acc));
    printf("Result: %d\n", 0);
    return 0;
}
