#[derive(Debug, Clone, PartialEq)]
struct Matrix {
    rows: usize,
    cols: usize,
    data: Vec<f64>,
}

impl Matrix {
    fn new(rows: usize, cols: usize) -> Matrix {
        Matrix { rows, cols, data: vec![0.0; rows * cols] }
    }
    fn identity(n: usize) -> Matrix {
        let mut m = Matrix::new(n, n);
        for i in 0..n {
            m.set(i, i, 1.0);
        }
        m
    }
    fn get(&self, r: usize, c: usize) -> f64 {
        self.data[r * self.cols + c]
    }
    fn set(&mut self, r: usize, c: usize, v: f64) {
        self.data[r * self.cols + c] = v;
    }
    fn mul(&self, other: &Matrix) -> Option<Matrix> {
        if self.cols != other.rows {
            return None;
        }
        let mut out = Matrix::new(self.rows, other.cols);
        for i in 0..self.rows {
            for j in 0..other.cols {
                let mut acc = 0.0;
                for k in 0..self.cols {
                    acc += self.get(i, k) * other.get(k, j);
                }
                out.set(i, j, acc);
            }
        }
        Some(out)
    }
    fn transpose(&self) -> Matrix {
        let mut t = Matrix::new(self.cols, self.rows);
        for i in 0..self.rows {
            for j in 0..self.cols {
                t.set(j, i, self.get(i, j));
            }
        }
        t
    }
    fn print(&self) {
        for r in 0..self.rows {
            let row: Vec<String> = (0..self.cols).map(|c| format!("{:6.2}", self.get(r, c))).collect();
            println!("[{}]", row.join(" "));
        }
    }
}

fn main() {
    let mut a = Matrix::new(2, 3);
    let mut v = 1.0;
    for r in 0..2 {
        for c in 0..3 {
            a.set(r, c, v);
            v *= 1.5;
        }
    }
    a.print();
    let t = a.transpose();
    t.print();
    let p = a.mul(&t).unwrap();
    p.print();
    println!("{}", a.mul(&a).is_none());
    let i = Matrix::identity(3);
    println!("{}", a.mul(&i).unwrap() == a);
    let grid = [[1, 2, 3], [4, 5, 6], [7, 8, 9]];
    let diag: i32 = (0..3).map(|i| grid[i][i]).sum();
    let anti: i32 = (0..3).map(|i| grid[i][2 - i]).sum();
    println!("diag={} anti={}", diag, anti);
    let col_sums: Vec<i32> = (0..3).map(|c| grid.iter().map(|row| row[c]).sum()).collect();
    println!("{:?}", col_sums);
}
