struct Sums<'a> {
    items: std::slice::Iter<'a, i64>,
    total: i64,
}

impl<'a> Iterator for Sums<'a> {
    type Item = i64;
    fn next(&mut self) -> Option<i64> {
        let x = self.items.next()?;
        self.total += *x;
        Some(self.total)
    }
}

fn main() {
    let data = vec![5, 10, 20];
    let mut sums = Sums { items: data.iter(), total: 0 };
    println!("{:?}", sums.next());
    let rest: Vec<i64> = sums.collect();
    println!("{:?}", rest);
}
