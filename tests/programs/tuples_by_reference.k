// Tuples reached through references: fields read and written through `&`
// and `&mut`, slices and vectors of tuples, and `*r` of a borrowed tuple.
fn double_and_mark(p: &mut (i32, String)) {
    p.0 *= 2;
    p.1.push_str("!");
}

fn weighted(ps: &[(i32, i32)]) -> i32 {
    ps.iter().map(|p| p.0 * p.1).sum()
}

fn corner(g: &[[i32; 2]; 2]) -> i32 {
    g[1][0]
}

fn main() {
    let mut t = (4, String::from("hi"));
    double_and_mark(&mut t);
    let (a, b) = &t;
    println!("{} {} {}", a, b, t.1.len());
    let pairs = vec![(1, 2), (3, 4)];
    println!("{}", weighted(&pairs));
    let mut best = (0, 0);
    for p in &pairs {
        if p.1 > best.1 {
            best = *p;
        }
    }
    let q = &pairs[0];
    println!("{:?} {} {}", best, q.0, (*q).1);
    let grid = [[1, 2], [3, 4]];
    println!("{}", corner(&grid));
}
