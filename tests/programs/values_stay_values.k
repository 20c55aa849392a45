// Copy types stay values wherever they are stored: a struct, tuple or array
// put into a vector, array, tuple, struct field or option is a copy, and
// changing the copy leaves the variable as it was. Writes through `*r` and
// into a tuple's fields land in place.
#[derive(Clone, Copy, Debug)]
struct P {
    x: i32,
    y: i32,
}

struct Line {
    from: P,
    to: P,
}

fn swap_points(a: &mut P, b: &mut P) {
    let t = *a;
    *a = *b;
    *b = t;
}

fn nudge(pair: &mut (i32, i32)) {
    pair.0 += 10;
}

fn main() {
    let a = P { x: 1, y: 2 };
    let mut v = vec![a];
    v[0].x = 99;
    let mut w = Vec::new();
    w.push(a);
    w[0].x = 77;
    let mut arr = [a, a];
    arr[0].x = 55;
    let mut t = (a, 1);
    t.0.x = 22;
    let mut rep = [a; 3];
    rep[1].y = 8;
    println!("{} | {} {} {} {} {} | {} {}", a.x, v[0].x, w[0].x, arr[0].x, arr[1].x, t.0.x, rep[0].y, rep[1].y);

    let mut line = Line { from: a, to: a };
    line.from.x = 10;
    let o = Some(a);
    let mut inner = o.unwrap();
    inner.y = 30;
    println!("{} {} {} | {} {}", a.x, line.from.x, line.to.x, o.unwrap().y, inner.y);

    let mut m = P { x: 5, y: 6 };
    let mut n = P { x: 7, y: 8 };
    swap_points(&mut m, &mut n);
    println!("{:?} {:?}", m, n);

    let pair = (1, 2);
    let mut copy = pair;
    copy.1 = 20;
    copy.0 += 5;
    nudge(&mut copy);
    let mut pairs = vec![pair, pair];
    pairs[0].1 = 7;
    println!("{:?} {:?} {:?}", pair, copy, pairs);

    let row = [1, 2, 3];
    let mut rows = vec![row, row];
    rows[0][0] = 100;
    let mut grid = [[0; 3]; 3];
    grid[0][0] = 5;
    println!("{} {} {} | {} {}", row[0], rows[0][0], rows[1][0], grid[0][0], grid[1][0]);
}
