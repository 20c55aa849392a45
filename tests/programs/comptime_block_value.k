// `comptime { ... }` used as a value is its final expression: computed while
// compiling from constants, or at run time when it reads a variable.
const WIDTH: i64 = 7;

fn main() -> i64 {
    let answer = comptime { 6 * 7 };
    println(answer);
    let area = comptime { let h = 3; WIDTH * h };
    println(area);
    let fact = comptime {
        let mut f = 1;
        for i in 1..=5 { f = f * i; }
        f
    };
    println(fact);
    let n = 4;
    let twice = comptime { n * 2 };
    println(twice);
    answer
}
