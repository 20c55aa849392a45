// Lengths, counts and positions are usize: they wrap as usize, print as
// usize, and a range over one binds usize.
fn main() {
    let v = vec![1, 2];
    let n = v.len();
    println!("len: {}", n.wrapping_sub(4));
    let s = "hello";
    let mut h = s.len();
    for c in s.bytes() { h = h.wrapping_mul(31).wrapping_add(c as usize); }
    h = h.wrapping_mul(0x9E3779B97F4A7C15);
    println!("hash: {}", h);
    for i in 0..v.len() { println!("range: {}", i.wrapping_sub(5)); }
    println!("chars: {}", s.chars().count().wrapping_sub(6));
    println!("filtered: {}", v.iter().filter(|&&x| x > 1).count().wrapping_sub(2));
    println!("max: {}", std::cmp::max(v.len(), 1).wrapping_sub(3));
    let p = v.iter().position(|&x| x == 2).unwrap();
    println!("position: {}", p.wrapping_sub(3));
    let m = n.wrapping_sub(4);
    println!("{} {}", m > 1 << 63, n > 1 << 63);
    let arr = [1u8, 2, 3];
    println!("array: {}", arr.len().wrapping_sub(4));
}
