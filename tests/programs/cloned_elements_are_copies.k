// `cloned()` and `copied()` hand on copies: changing one through a `mut`
// closure parameter or a binding leaves the collection as it was, for
// structs, tuples, arrays and vectors inside them.
#[derive(Debug, Clone)]
struct Emp {
    salary: u32,
    tags: Vec<u8>,
}

#[derive(Debug, Clone, Copy)]
struct P {
    x: i8,
    y: u64,
}

fn main() {
    let staff = vec![Emp { salary: 10, tags: vec![1] }, Emp { salary: 20, tags: vec![2] }];
    let raised: Vec<Emp> = staff.iter().cloned().map(|mut e| { e.salary += 5; e.tags.push(9); e }).collect();
    let mut first = staff.iter().cloned().next().unwrap();
    first.salary = 1234;
    println!("{:?}\n{:?} {}", staff, raised, first.salary);

    let points = [P { x: 127, y: u64::MAX }, P { x: -128, y: 0 }];
    let moved: Vec<P> = points.iter().copied().map(|mut p| { p.x = p.x.wrapping_add(1); p.y = p.y.wrapping_add(1); p }).collect();
    println!("{:?}\n{:?}", points, moved);

    let pairs = vec![(1u8, [1, 2]), (2, [3, 4])];
    let changed: Vec<(u8, [i32; 2])> = pairs.iter().cloned().map(|mut t| { t.0 = t.0.wrapping_sub(3); t.1[0] = 0; t }).collect();
    let rows = vec![vec![1, 2], vec![3]];
    let grown: Vec<Vec<i32>> = rows.iter().cloned().map(|mut r| { r.push(0); r }).collect();
    println!("{:?} {:?}\n{:?} {:?}", pairs, changed, rows, grown);
}
