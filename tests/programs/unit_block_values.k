// A block, branch or arm ending in a statement has the unit value; one
// ending in an expression has that expression's value.
fn side(n: &mut i32) { *n += 1; }

fn main() {
    let x = 5;
    let mut count = 0;
    let z = { 2 * x; };
    let w = { let _a = 1; };
    let s = { side(&mut count); };
    let t = { count += 10; };
    let u = if x > 2 { x + 1; } else { };
    let m = match x { 5 => { x * 3; } _ => {} };
    println!("{:?} {:?} {:?} {:?} {:?} {:?}", z, w, s, t, u, m);
    let v = { 2 * x };
    let b = if x > 2 { x + 1 } else { 0 };
    let k = match x { 5 => { x * 3 } _ => { 0 } };
    println!("{} {} {} {}", v, b, k, count);
    let units = vec![{ 1 + 1; }, ()];
    println!("{:?} {}", units, z == ());
}
