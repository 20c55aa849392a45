// An array kept where a slice is declared (a field, a variant, a value
// returned, an option or a vector of slices) is read with the array's
// length and elements, as a slice parameter reads it.
#[derive(Debug, Clone, PartialEq)]
enum Tok { Num(i64), Plus, Star }

struct Parser<'a> { toks: &'a [Tok], pos: usize }
impl<'a> Parser<'a> {
    fn bump(&mut self) -> Option<Tok> {
        let t = self.toks.get(self.pos).cloned();
        self.pos += 1;
        t
    }
    fn sum_of_products(&mut self) -> i64 {
        let (mut total, mut product) = (0, 1);
        while let Some(t) = self.bump() {
            match t {
                Tok::Num(n) => product *= n,
                Tok::Star => {}
                Tok::Plus => { total += product; product = 1; }
            }
        }
        total + product
    }
}

struct Window<'a> { data: &'a [i32], size: usize, i: usize }
impl<'a> Iterator for Window<'a> {
    type Item = &'a [i32];
    fn next(&mut self) -> Option<&'a [i32]> {
        if self.i + self.size > self.data.len() { return None; }
        self.i += 1;
        Some(&self.data[self.i - 1..self.i - 1 + self.size])
    }
}

struct Pair<'a>(&'a [i32], usize);
struct Items<'a, T> { items: &'a [T] }
enum Source<'a> { Many(&'a [i32]), Named { name: &'a str, values: &'a [i32] } }

fn count(s: &Source) -> usize {
    match s {
        Source::Many(d) => d.len(),
        Source::Named { name, values } => name.len() * 100 + values.len(),
    }
}

struct Buf { arr: [i32; 4], rows: [[u8; 3]; 2] }
impl Buf {
    fn all(&self) -> &[i32] { &self.arr }
    fn row(&self, i: usize) -> &[u8] { &self.rows[i] }
}

const PRIMES: [u32; 5] = [2, 3, 5, 7, 11];
fn primes() -> &'static [u32] { &PRIMES }

fn main() {
    let fixed = [Tok::Num(2), Tok::Star, Tok::Num(3), Tok::Plus, Tok::Num(4)];
    let mut p = Parser { toks: &fixed, pos: 0 };
    println!("{}", p.sum_of_products());

    let data = [1, 5, 2, 8, 3];
    let sums: Vec<i32> = Window { data: &data, size: 3, i: 0 }.map(|w| w.iter().sum()).collect();
    println!("{:?}", sums);
    for w in (Window { data: &data, size: 4, i: 0 }) { println!("{:?}", w); }

    let pair = Pair(&data, 1);
    let items = Items { items: &["a", "b"] };
    println!("{} {} {:?}", pair.0.len(), pair.1, items.items);
    println!("{} {}", count(&Source::Many(&data)), count(&Source::Named { name: "ab", values: &[7, 7, 7] }));

    let mut view = Window { data: &[9, 9], size: 1, i: 0 };
    println!("{}", view.data.len());
    view.data = &data;
    println!("{} {:?}", view.data.len(), view.next());

    let b = Buf { arr: [1, 2, 3, 4], rows: [[1, 2, 3], [4, 5, 6]] };
    println!("{:?} {} {:?}", b.all(), b.all().iter().sum::<i32>(), b.row(1));
    println!("{:?} {}", primes(), primes().len());

    let some: Option<&[i32]> = Some(&data);
    println!("{:?}", some.map(|d| d.len()));
    let parts: Vec<&[i32]> = vec![&data, &data[1..]];
    println!("{:?}", parts.iter().map(|d| d.len()).collect::<Vec<_>>());
}
