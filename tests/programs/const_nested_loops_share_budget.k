// The two loops of pairs(9999999) would run 10^14 times; compile-time
// evaluation counts every iteration against one budget for the whole
// compile, so P stops at the limit while compiling (it is unused, so nothing
// runs it later). That spends the budget: SMALL is then computed at run time,
// with the same value.
const fn pairs(n: i64) -> i64 {
    let mut s = 0;
    for i in 0..n {
        for j in 0..n {
            s = s + 1;
        }
    }
    s
}

const P: i64 = pairs(9999999);
const SMALL: i64 = pairs(3);

fn main() -> i64 {
    SMALL
}
