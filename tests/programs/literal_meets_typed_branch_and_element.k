// A bare literal beside a typed value, in branches, elements, arguments of
// `max`, a closure's result and a generic struct's field, has that value's
// type: its width and sign show in printing, wrapping and comparing.
struct W<T> { v: T }

fn pick() -> usize { 4 }

fn main() {
    let k = pick();
    let u: u64 = u64::MAX;
    let b: u8 = 200;
    let m: i8 = i8::MIN;
    // Branches.
    let v = if k > 2 { u } else { 0 };
    println!("if u64: {} {}", v, v > 5);
    let n = if k > 2 { 0 } else { b };
    println!("if u8: {}", n.wrapping_sub(1));
    let n2 = match k { 1 => b, _ => 0 };
    println!("match u8: {}", n2.wrapping_sub(1));
    let i = match k { 4 => m, _ => 0 };
    println!("match i8: {} {}", i.wrapping_sub(1), i.wrapping_add(-128));
    let s = if k > 2 { 1u64 << 63 } else { 0 };
    println!("shifted: {} {}", s, s > 1);
    let o = if k > 2 { Some(u) } else { Some(0) };
    println!("options: {:?}", o);
    // Elements.
    let a = [0, b];
    println!("array: {:?} {}", a, a[0].wrapping_sub(1));
    let w = vec![0, m, 5];
    println!("vec: {:?} {} {}", w, w[1].wrapping_sub(1), w[2].wrapping_add(125));
    let mut z = vec![0; 3];
    z[1] = u;
    println!("stored element: {:?} {}", z, z[0] < z[1]);
    // Arguments of max and min.
    let hi = std::cmp::max(0, b);
    println!("max: {}", hi.wrapping_add(100));
    let lo = std::cmp::min(b, 0);
    println!("min: {}", lo.wrapping_sub(1));
    // A closure's result and a generic struct's field.
    let f = |c: bool| if c { b } else { 0 };
    println!("closure: {}", f(false).wrapping_sub(1));
    let g = W { v: if k > 100 { b } else { 0 } };
    println!("field: {}", g.v.wrapping_sub(1));
}
