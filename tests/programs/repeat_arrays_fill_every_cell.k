// Repeat arrays: filled once, every cell holds the value, zeros stay zero.
fn sum(a: &[i64; 3000]) -> i64 {
    let mut s = 0;
    for i in 0..3000 {
        s = s + a[i];
    }
    s
}

fn main() -> i64 {
    let zeros = [0; 3000];
    let sevens = [7; 3000];
    let k = 21;
    let computed = [k * 2 - 1; 3000];
    let minus = [-1; 3000];
    println(sum(&zeros));
    println(sum(&sevens));
    println(sum(&computed));
    println(sum(&minus));
    let small = [5; 3];
    println(small[0] + small[1] + small[2]);
    let mut m = [9; 20000];
    m[19999] = 1;
    println(m[0] + m[19998] + m[19999]);
    // Past the inline limit the block comes from the runtime's array store.
    let big_zeros = [0; 30000];
    let big_twos = [2; 30000];
    let mut t = 0;
    for i in 0..30000 {
        t = t + big_zeros[i] * 5 + big_twos[i];
    }
    println(t);
    let mixed = [0, 3, 0, 4, 0, 0, 0, 0, 0, 5];
    println(mixed[1] + mixed[3] + mixed[9] + mixed[0]);
    0
}
