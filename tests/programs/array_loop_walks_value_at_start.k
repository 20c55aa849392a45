// `for x in a` over an array walks a copy taken as the loop begins: writes
// the body makes into the array do not show among the elements it walks.
#[derive(Copy, Clone)]
struct Cell {
    v: i32,
    w: [i32; 2],
}

struct Board {
    rows: [[u8; 3]; 2],
}

impl Board {
    fn sweep(&mut self) -> u32 {
        let mut seen = 0;
        for row in self.rows {
            self.rows[1][2] = 9;
            seen += row[2] as u32;
        }
        seen
    }
}

fn main() {
    // Scalars: the third element read after the first turn wrote it.
    let mut a = [1, 2, 3];
    let mut sum = 0;
    for x in a {
        a[2] += 10;
        sum += x;
    }
    println!("{} {:?}", sum, a);

    // Nested arrays: the row walked is the row as it was.
    let mut g = [[1, 2], [3, 4]];
    let mut firsts = Vec::new();
    for row in g {
        g[1][0] = 100;
        firsts.push(row[0]);
    }
    println!("{:?} {:?}", firsts, g);

    // Structs holding arrays.
    let mut cells = [Cell { v: 1, w: [1, 1] }, Cell { v: 2, w: [2, 2] }];
    let mut total = 0;
    for c in cells {
        cells[1].v = 50;
        cells[1].w[1] = 70;
        total += c.v + c.w[1];
    }
    println!("{} {} {}", total, cells[1].v, cells[1].w[1]);

    // The loop variable is its own copy: changing it leaves the array.
    let mut marks = [5u8, 6, 7];
    for mut m in marks {
        m += 1;
        marks[0] = m;
    }
    println!("{:?}", marks);

    // Over a field, through `&mut self`.
    let mut b = Board { rows: [[1, 2, 3], [4, 5, 6]] };
    println!("{} {:?}", b.sweep(), b.rows);

    // With the index, and leaving early.
    let mut xs = [10, 20, 30, 40];
    let mut picked = Vec::new();
    for (i, x) in xs.iter().copied().enumerate() {
        picked.push((i, x));
    }
    for x in xs {
        if x == 30 {
            break;
        }
        xs[3] = x;
    }
    println!("{:?} {:?}", picked, xs);

    // Borrowed walks read the array in place.
    let mut ys = [1i64, 2, 3];
    for y in &ys {
        print!("{} ", y);
    }
    for k in 0..3 {
        ys[k] *= 2;
    }
    for y in ys.iter() {
        print!("{} ", y);
    }
    println!();
}
