// Real type errors stop the compile, and each one is shown under the E2001
// line: the function it is in, the expected and the found type.
struct Account { id: i64, owner: str }

fn double(x: i64) -> i64 { x * 2 }

fn label(n: i64) -> i64 {
    if n > 1 { return "many"; }
    n
}

fn main() -> i64 {
    let a = Account { id: "seven", owner: "Ada" };
    println(double(true));
    label(1)
}
