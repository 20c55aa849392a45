// Arrays: open addressing with linear probing over two tables of 2^20
// slots (keys and values), indexes masked to the table size.
#include <stdio.h>

// Adds val to the key's slot, claiming the first empty one if the key is new. Key 0 marks an empty
// slot, so keys must be nonzero; main passes 1 to 900000.
static void insert(long* keys, long* vals, long key, long val) {
    // The mask keeps the low 20 bits: key 1 starts at slot 489905.
    long i = (key * 2654435761) & 1048575;
    while (keys[i] != 0 && keys[i] != key) {
        i = (i + 1) & 1048575;
    }
    keys[i] = key;
    vals[i] = vals[i] + val;
}

static long lookup(const long* keys, const long* vals, long key) {
    long i = (key * 2654435761) & 1048575;
    // Ends because at most 700,000 of the 1,048,576 slots are ever filled.
    while (keys[i] != 0) {
        if (keys[i] == key) return vals[i];
        i = (i + 1) & 1048575;
    }
    return 0;
}

int main(void) {
    static long keys[1048576];
    static long vals[1048576];
    long x = 12345;
    for (long n = 0; n < 700000; n++) {
        x = (x * 1103515245 + 12345) % 2147483648;
        insert(keys, vals, x % 900000 + 1, n % 7);
    }
    long check = 0;
    for (long round = 0; round < 12; round++) {
        for (long k = 1; k < 900001; k++) {
            check = (check + lookup(keys, vals, k) * (round + 1)) % 1000000007;
        }
    }
    printf("%ld\n", check);
    printf("Result: %d\n", 0);
    return 0;
}
