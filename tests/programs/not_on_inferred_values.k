// `!` on a value whose type the check learns only later: an integer's bits
// are flipped at its own width, a boolean is negated.
fn id<T>(x: T) -> T { x }
fn first<T: Copy>(v: &[T]) -> T { v[0] }

fn main() {
    let y = 6;
    let r = Some(y | 26);
    if let Some(x) = r {
        let rem = match r { Some(_m) => !x, None => y };
        println!("{}", rem);
    }
    let a: i32 = !id(5i32);
    let b: u8 = !id(5u8);
    let c: u64 = !id(0u64);
    let d = !id(i8::MIN);
    let e = !first(&[7i64, 8]);
    println!("{} {} {} {} {}", a, b, c, d, e);
    if let Some(v) = Some(12u8) { println!("{}", !v); }
    let (n, f) = (3, false);
    println!("{} {}", !n, !f);
    println!("{} {}", !id(true), !first(&[false]));
    let flags = vec![true, false, true];
    let unset = flags.iter().filter(|b| !**b).count();
    let flipped: Vec<bool> = flags.iter().map(|b| !b).collect();
    println!("{} {:?}", unset, flipped);
}
