// String building: numbers turned to text and joined, lengths summed.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Turns the numbers 0 to 199,999 into text, joins each to a comma and sums the lengths, also
// appending every thousandth piece to a growing line. Both helpers return heap blocks that the
// caller owns.
static char* concat(const char* a, const char* b) {
    size_t la = strlen(a), lb = strlen(b);
    char* out = malloc(la + lb + 1);
    memcpy(out, a, la);
    // The extra byte is b's terminator, which ends out as well.
    memcpy(out + la, b, lb + 1);
    return out;
}

static char* to_text(long v) {
    char buf[32];
    snprintf(buf, sizeof buf, "%ld", v);
    return strdup(buf);
}

int main(void) {
    long total = 0;
    char* line = strdup("");
    for (long i = 0; i < 200000; i++) {
        char* digits = to_text(i);
        char* piece = concat(digits, ",");
        total = total + (long)strlen(piece);
        if (i % 1000 == 0) {
            char* longer = concat(line, piece);
            // The old line can go only now, since concat has just read it.
            free(line);
            line = longer;
        }
        free(digits);
        free(piece);
    }
    printf("%ld\n", total);
    printf("%ld\n", (long)strlen(line));
    char* tail = to_text(total % 1000);
    char* open = concat("[", tail);
    char* closed = concat(open, "]");
    printf("%s\n", closed);
    printf("Result: %d\n", 0);
    return 0;
}
