struct Grid {
    cells: Vec<i32>,
}

impl Grid {
    fn clear(&self, row: &mut [i32]) {
        row[0] = self.cells[0];
    }
}

fn zero_first(s: &mut [i32]) {
    s[0] = 0;
}

fn main() {
    let mut v = vec![5, 3, 1, 4];
    v[1..3].sort();
    let part = &mut v[0..2];
    part[0] = 9;
    zero_first(&mut v[1..]);
    let mut a = [1, 2, 3];
    zero_first(&mut a[..2]);
    let g = Grid { cells: vec![7] };
    g.clear(&mut v[2..]);
    println!("{:?} {:?}", v, a);
}
