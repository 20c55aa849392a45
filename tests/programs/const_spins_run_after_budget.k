// Separate calls draw on the same compile-time budget: the first two spins
// fit in it and are folded while compiling, the third runs out part way and
// the last two find it spent. Those three are computed when the program
// runs, with the same values.
const fn spin(n: i64) -> i64 {
    let mut i = 0;
    while i < n {
        i = i + 1;
    }
    i
}

fn main() -> i64 {
    let a0 = spin(4000000);
    let a1 = spin(4000001);
    let a2 = spin(4000002);
    let a3 = spin(4000003);
    let a4 = spin(4000004);
    println(a0);
    println(a1);
    println(a2);
    println(a3);
    println(a4);
    0
}
