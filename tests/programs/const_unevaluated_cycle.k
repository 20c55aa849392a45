// Constants that refer to themselves or to each other in a cycle have no
// value (rustc refuses them too): the compile stops with a code.
const A: i64 = B * 2 + 1;
const B: i64 = A + 1;
const S: i64 = S + 41;

fn main() -> i64 {
    println(S);
    B
}
