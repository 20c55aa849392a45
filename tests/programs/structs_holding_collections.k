// Structs whose vectors change through `&mut self` methods, grids updated
// cell by cell, and the vector methods that split, rotate and thin out a
// vector by a key or a closure.
#[derive(Debug)]
struct Inventory { items: Vec<String>, counts: Vec<u32>, log: Vec<(usize, i64)> }

impl Inventory {
    fn new() -> Self {
        Inventory { items: Vec::new(), counts: vec![], log: Vec::new() }
    }
    fn add(&mut self, name: &str, n: u32) {
        if let Some(i) = self.items.iter().position(|x| x == name) {
            self.counts[i] += n;
        } else {
            self.items.push(name.to_string());
            self.counts.push(n);
        }
        self.log.push((self.items.len(), n as i64));
    }
    fn take(&mut self, name: &str) -> Option<u32> {
        let i = self.items.iter().position(|x| x == name)?;
        self.items.remove(i);
        Some(self.counts.remove(i))
    }
    fn bump_all(&mut self) {
        for c in self.counts.iter_mut() {
            *c *= 2;
        }
        if let Some(last) = self.counts.last_mut() {
            *last += 1;
        }
        self.items.sort();
    }
    fn total(&self) -> u32 {
        self.counts.iter().sum()
    }
}

struct Grid { cells: Vec<Vec<i32>>, w: usize, h: usize }

impl Grid {
    fn new(w: usize, h: usize) -> Grid {
        Grid { cells: vec![vec![0; w]; h], w, h }
    }
    fn paint(&mut self, r: usize, c: usize) {
        self.cells[r][c] += 1;
    }
    fn row_sums(&self) -> Vec<i32> {
        self.cells.iter().map(|r| r.iter().sum()).collect()
    }
}

fn main() {
    let mut inv = Inventory::new();
    inv.add("bolt", 3);
    inv.add("nut", 5);
    inv.add("bolt", 2);
    inv.add("gear", 1);
    println!("{:?} {:?} total {}", inv.items, inv.counts, inv.total());
    println!("{:?} {:?}", inv.take("nut"), inv.take("nope"));
    inv.bump_all();
    println!("{:?}", inv);

    let mut grid = vec![vec![0; 3]; 2];
    grid[1][2] += 5;
    grid[0][0] = 7;
    for row in grid.iter_mut() {
        row[1] -= 1;
    }
    grid[1].push(9);
    println!("{:?}", grid);
    let mut g = Grid::new(3, 2);
    for (r, c) in [(0, 0), (1, 2), (1, 2), (0, 1)] {
        g.paint(r, c);
    }
    g.cells[0].swap(0, 2);
    println!("{:?} {:?} {}x{}", g.cells, g.row_sums(), g.w, g.h);
    let mut m = [[0u8; 3]; 3];
    for i in 0..3 {
        m[i][i] = 1;
        m[i][2 - i] += 2;
    }
    println!("{:?}", m);

    let mut v = vec![1, 1, 2, 3, 3, 3, 4, 7];
    v.dedup_by_key(|x| *x / 2);
    println!("dedup_by_key {:?}", v);
    let mut words = vec!["apple", "avocado", "banana", "blueberry", "cherry"];
    words.dedup_by(|a, b| a.chars().next() == b.chars().next());
    println!("dedup_by {:?}", words);
    let mut w = vec![10, 20, 30, 40, 50];
    let tail = w.split_off(3);
    let none = w.split_off(3);
    println!("split_off {:?} {:?} {:?}", w, tail, none);
    w.extend_from_slice(&tail);
    w.rotate_left(2);
    println!("rotate_left {:?}", w);
    w.rotate_right(1);
    println!("rotate_right {:?}", w);
    let mut names = vec!["a".to_string(), "b".to_string(), "c".to_string()];
    names.rotate_left(1);
    names.rotate_right(0);
    println!("{:?}", names);
}
