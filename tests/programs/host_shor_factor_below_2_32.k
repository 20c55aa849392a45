// Factoring near 2^32 finishes at once: two primes give nothing, and the
// product of the two largest 16-bit primes gives its larger factor.
fn main() -> i64 {
    println(shors_algorithm_factor(shors_algorithm_new(1000000007)));
    println(shors_algorithm_factor(shors_algorithm_new(4294967291)));
    println(shors_algorithm_factor(shors_algorithm_new(4292870399)));
    0
}
