use std::ops::{Index, IndexMut};

struct Grid { cols: usize, cells: Vec<i32> }

impl Index<(usize, usize)> for Grid {
    type Output = i32;
    fn index(&self, (r, c): (usize, usize)) -> &i32 { &self.cells[r * self.cols + c] }
}

impl IndexMut<(usize, usize)> for Grid {
    fn index_mut(&mut self, (r, c): (usize, usize)) -> &mut i32 { &mut self.cells[r * self.cols + c] }
}

fn dist((x1, y1): (f64, f64), (x2, y2): (f64, f64)) -> f64 { ((x2 - x1).powi(2) + (y2 - y1).powi(2)).sqrt() }

fn label(id: u32, ((w, h), name): ((u32, u32), &str)) -> String { format!("#{} {} {}x{}", id, name, w, h) }

fn bump((mut a, b): (i64, i64)) -> i64 { a += b; a * 10 }

fn main() {
    let mut g = Grid { cols: 3, cells: vec![0; 6] };
    g[(1, 2)] = 7;
    g[(0, 1)] += 4;
    println!("{:?} {} {}", g.cells, g[(1, 2)], g[(0, 1)]);
    println!("{:.3}", dist((0.0, 0.0), (3.0, 4.0)));
    println!("{}", label(9, ((640, 480), "screen")));
    let pairs = vec![(1, 2), (3, 4)];
    let sums: Vec<i64> = pairs.iter().map(|&(a, b)| bump((a, b))).collect();
    println!("{:?}", sums);
}
