// A matrix shown row by row through its own Display: a loop of `write!`
// with `?`, an `if` choosing the separator, a Display that pads with
// `f.pad`, and a hand-written Debug beside the Display of one type.
use std::fmt;
use std::fmt::Display;

#[derive(Clone, Copy)]
struct Cell {
    value: f64,
}

impl Display for Cell {
    fn fmt(&self, f: &mut fmt::Formatter) -> std::fmt::Result {
        // Text made first and handed to `pad`, so `{:>7}` lines it up.
        let text = format!("{:.1}", self.value);
        f.pad(&text)
    }
}

impl fmt::Debug for Cell {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        write!(f, "Cell<{}>", self.value)
    }
}

struct Matrix {
    rows: i64,
    cols: i64,
    data: Vec<f64>,
}

impl Matrix {
    fn identity(n: i64) -> Matrix {
        let mut data = Vec::new();
        for i in 0..n {
            for j in 0..n {
                if i == j { data.push(1.0); } else { data.push(0.0); }
            }
        }
        Matrix { rows: n, cols: n, data: data }
    }

    fn at(&self, i: i64, j: i64) -> f64 {
        self.data[(i * self.cols + j) as usize]
    }

    fn scaled(&self, k: f64) -> Matrix {
        let mut data = Vec::new();
        for x in self.data.iter() {
            data.push(*x * k);
        }
        Matrix { rows: self.rows, cols: self.cols, data: data }
    }
}

impl fmt::Display for Matrix {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        for i in 0..self.rows {
            write!(f, "[")?;
            for j in 0..self.cols {
                if j > 0 {
                    write!(f, ", ")?;
                }
                write!(f, "{:>5}", Cell { value: self.at(i, j) })?;
            }
            if i + 1 < self.rows {
                writeln!(f, "]")?;
            } else {
                write!(f, "]")?;
            }
        }
        Ok(())
    }
}

fn main() {
    let m = Matrix::identity(3).scaled(2.5);
    println!("{}", m);
    let c = Cell { value: 3.14 };
    println!("|{}|{:>6}|{:<6}|{:^7}|", c, c, c, c);
    println!("{:?} {}", c, c);
    let shown = m.to_string();
    println!("{} lines", shown.lines().count());
}
