// A copy of a struct is a copy of its arrays too, nested ones included:
// binding, building from a field, passing, returning, storing and cloning.
#[derive(Copy, Clone)]
struct Grid {
    m: [[u16; 2]; 2],
}

#[derive(Copy, Clone)]
struct Pair {
    tag: i32,
    inner: Grid,
    pos: (i32, [i32; 2]),
}

#[derive(Clone)]
struct Named {
    name: String,
    scores: [i32; 3],
}

fn bumped(mut g: Grid) -> u16 {
    g.m[0][0] += 1;
    g.m[0][0]
}

fn same(g: Grid) -> Grid {
    g
}

fn read(g: &Grid) -> Grid {
    *g
}

fn solve(g: Grid, depth: u16) -> u16 {
    // A backtracking search: each level changes its own copy.
    if depth == 3 {
        return g.m[0][0] + g.m[1][1];
    }
    let mut next = g;
    next.m[1][1] += depth;
    let below = solve(next, depth + 1);
    below + g.m[1][1]
}

fn main() {
    let mut a = Grid { m: [[1, 2], [3, 4]] };
    let b = a;
    a.m[0][0] = 7;
    println!("let: {} {}", b.m[0][0], a.m[0][0]);

    let c = Grid { m: a.m };
    a.m[1][1] = 9;
    println!("field: {} {}", c.m[1][1], a.m[1][1]);

    println!("argument: {} {}", bumped(a), a.m[0][0]);

    let mut d = same(a);
    d.m[0][1] = 42;
    let mut e = read(&a);
    e.m[1][0] = 43;
    println!("result: {} {} {} {}", d.m[0][1], e.m[1][0], a.m[0][1], a.m[1][0]);

    let mut v = Vec::new();
    v.push(a);
    a.m[1][0] = 11;
    v[0].m[0][1] = 12;
    println!("vector: {:?} {:?}", v[0].m, a.m);

    let mut p = Pair { tag: 1, inner: a, pos: (5, [6, 7]) };
    let q = p;
    p.inner.m[0][0] = 100;
    p.pos.1[0] = 60;
    p.tag = 2;
    println!("nested: {} {} {} {}", q.inner.m[0][0], q.pos.1[0], q.tag, p.pos.1[0]);

    let mut n = Named { name: String::from("ann"), scores: [1, 2, 3] };
    let o = n.clone();
    n.scores[0] = 99;
    n.name.push('!');
    println!("clone: {} {:?} {} {:?}", o.name, o.scores, n.name, n.scores);

    let row = a.m[0];
    a.m[0][0] = 0;
    println!("row: {:?} {:?}", row, a.m[0]);

    println!("search: {} {:?}", solve(a, 0), a.m);
}
