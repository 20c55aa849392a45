// Constants that refer to themselves or to each other in a cycle cannot be
// computed; a reference back into the cycle reads 0, so lowering ends.
const A: i64 = B * 2 + 1;
const B: i64 = A + 1;
const S: i64 = S + 41;

fn main() -> i64 {
    println(S);
    B
}
