struct S(&'static S, i32);
static S1: S = S(&S2, 1);
static S2: S = S(&S1, 2);
fn main() {
    println!("{} {} {}", S1.0.1, S2.0.1, S1.0.0.1);
}
