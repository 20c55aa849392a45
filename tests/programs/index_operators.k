// `Index` and `IndexMut` of the program's own types: reads give the element
// (a number, a float, a String), and writes and `+=` reach the element.
use std::ops::{Index, IndexMut};
struct Poly { coeffs: Vec<i64> }
impl Index<usize> for Poly { type Output = i64; fn index(&self, i: usize) -> &i64 { &self.coeffs[i] } }
impl IndexMut<usize> for Poly { fn index_mut(&mut self, i: usize) -> &mut i64 { &mut self.coeffs[i] } }
struct Grid { w: usize, cells: Vec<f64> }
impl Index<(usize, usize)> for Grid { type Output = f64; fn index(&self, at: (usize, usize)) -> &f64 { &self.cells[at.1 * self.w + at.0] } }
impl IndexMut<(usize, usize)> for Grid { fn index_mut(&mut self, at: (usize, usize)) -> &mut f64 { &mut self.cells[at.1 * self.w + at.0] } }
struct Names { list: Vec<String> }
impl Index<usize> for Names { type Output = String; fn index(&self, i: usize) -> &String { &self.list[i] } }
fn main() {
    let mut p = Poly { coeffs: vec![3, 0, 2] };
    println!("{} {}", p[0], p[2] * 10);
    p[1] = 7;
    p[2] += 5;
    println!("{:?}", p.coeffs);
    let mut g = Grid { w: 3, cells: vec![0.0; 6] };
    g[(1, 1)] = 2.5;
    g[(2, 0)] += 0.25;
    println!("{} {} {:?}", g[(1, 1)], g[(2, 0)] * 2.0, g.cells);
    let n = Names { list: vec!["ann".to_string(), "bo".to_string()] };
    println!("{} {}", n[1], n[0].len());
}
