// Arrays: 0/1 knapsack as a 1-D dynamic-programming table, each item's
// pass running from the top capacity down.
#include <stdio.h>

// Clears the table first, since main reuses it for each round.
static long best(long* table, const long* weights, const long* values) {
    for (long c = 0; c < 50001; c++) table[c] = 0;
    for (long k = 0; k < 400; k++) {
        long w = weights[k];
        long v = values[k];
        long c = 50000;
        // Going down, table[c - w] still excludes this item, so it is taken at most once. With w =
        // 3 and v = 5 on an empty table, c = 6 gets 5; going up would give 10.
        while (c >= w) {
            long take = table[c - w] + v;
            if (take > table[c]) table[c] = take;
            c = c - 1;
        }
    }
    return table[50000];
}

int main(void) {
    static long table[50001];
    static long weights[400];
    static long values[400];
    long x = 7;
    long check = 0;
    for (long round = 0; round < 16; round++) {
        for (long k = 0; k < 400; k++) {
            // x carries on between rounds, so each has new items.
            x = (x * 1103515245 + 12345) % 2147483648;
            weights[k] = 1 + x % 500;
            values[k] = 1 + (x / 500) % 1000;
        }
        check = (check + best(table, weights, values)) % 1000000007;
    }
    printf("%ld\n", check);
    printf("Result: %d\n", 0);
    return 0;
}
