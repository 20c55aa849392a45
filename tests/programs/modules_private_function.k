// A module's private function is not callable from outside it.
mod secret {
    fn hidden() -> i64 {
        1
    }

    pub fn open() -> i64 {
        hidden() + 1
    }
}

fn main() {
    println!("{}", secret::open());
    println!("{}", secret::hidden());
}
