// Ten million struct results built in a loop: each call writes into storage
// its caller gives, so the loop runs in constant memory.
struct P { x: i64, y: i64, z: i64 }

fn mk(i: i64) -> P {
    P { x: i, y: i * 2, z: i % 7 }
}

fn main() -> i64 {
    let mut sum = 0;
    let mut i = 0;
    while i < 10000000 {
        let p = mk(i);
        sum = sum + p.x + p.y - p.z;
        i = i + 1;
    }
    println(sum);
    0
}
