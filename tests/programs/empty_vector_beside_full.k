// An empty vector beside a full one holds the full one's elements: in
// branches, tuples, options, closures and vectors of vectors.
fn pick() -> usize { 4 }

fn main() {
    let k = pick();
    let m = match k { 4 => vec![1, 4], _ => vec![] };
    println!("{:?} {}", m, m.len());
    let m2 = match k { 4 => vec![250u8, 4], _ => Vec::new() };
    println!("{:?} {}", m2, m2[0].wrapping_add(10));
    let m3 = if k == 3 { Vec::with_capacity(k) } else { vec![u64::MAX] };
    println!("{:?}", m3);
    let e = if k == 3 { vec![1i8] } else { Vec::new() };
    println!("{:?} {}", e, e.len());
    let t = if k == 4 { (1, vec![2u64]) } else { (0, vec![]) };
    println!("{:?}", t);
    let o = if k == 4 { Some(vec![7]) } else { Some(vec![]) };
    println!("{:?}", o);
    let f = |c: bool| if c { vec![3, 4] } else { vec![] };
    println!("{:?} {:?}", f(true), f(false));
    let vv = vec![vec![], vec![1u8, 2]];
    println!("{:?}", vv);
    let mut w = vec![];
    w = vec![5, 6];
    println!("{:?}", w);
}
