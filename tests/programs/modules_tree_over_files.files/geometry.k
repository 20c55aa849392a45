pub mod shapes;

pub mod units {
    pub const FACTOR: i64 = 10;

    pub fn scale(n: i64) -> i64 {
        n * FACTOR + super::run()
    }
}

pub fn run() -> i64 {
    2
}
