// `for x in r` where `r` holds a `&mut` of a vector, slice or array (a
// parameter, or a local `let r = &mut v`) walks the elements by place:
// writes through `x` reach the sequence, whatever the element type.
#[derive(Debug)]
struct P { a: i32 }

fn total(v: &mut Vec<i64>) -> i64 {
    let mut s = 0;
    for x in v { *x += 1; s += *x; }
    s
}
fn doubled(v: &mut [i64]) -> i64 {
    let mut s = 0;
    for x in v { *x *= 2; s += *x; }
    s
}
fn raised(v: &mut [i64; 3]) { for x in v { *x += 10; } }
fn bang(v: &mut Vec<String>) { for s in v { s.push('!'); } }
fn grow(rows: &mut Vec<Vec<i64>>) { for row in rows { row.push(9); } }
fn shift(ps: &mut [P]) { for p in ps { p.a += 100; } }
fn pairs(v: &mut Vec<(i32, i32)>) { for (a, b) in v { *a += 1; *b *= 2; } }
fn scale(v: &mut Vec<f64>) { for x in v { *x *= 1.5; } }

fn main() {
    let mut v = vec![1, 2, 3];
    println!("{} {:?}", total(&mut v), v);
    println!("{} {:?}", doubled(&mut v), v);
    let r = &mut v;
    for x in r { *x -= 1; }
    println!("{:?}", v);

    let mut a = [1i64, 2, 3];
    raised(&mut a);
    let ra = &mut a;
    for x in ra { *x -= 1; }
    println!("{:?}", a);
    let mut bytes = [1u8, 2, 250];
    let rb = &mut bytes;
    for b in rb { *b = b.wrapping_add(10); }
    println!("{:?}", bytes);

    let mut w = vec![String::from("a"), String::from("b")];
    bang(&mut w);
    let rw = &mut w;
    for s in rw { s.push('?'); }
    println!("{:?}", w);

    let mut rows = vec![vec![1], vec![2, 3]];
    grow(&mut rows);
    println!("{:?}", rows);
    let mut ps = vec![P { a: 1 }, P { a: 2 }];
    shift(&mut ps);
    println!("{:?}", ps);
    let mut pr = vec![(1, 2), (3, 4)];
    pairs(&mut pr);
    println!("{:?}", pr);
    let mut f = vec![1.0, 2.0];
    scale(&mut f);
    println!("{:?}", f);

    let mut u = vec![5i64, 6];
    let ru = &mut u;
    let mut n = 0;
    for x in ru.iter() { n += *x; }
    for x in ru { *x -= 1; }
    println!("{} {:?}", n, u);
}
