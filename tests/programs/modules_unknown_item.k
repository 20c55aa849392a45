// A path into a module that declares nothing of that name.
mod tools {
    pub fn hammer() -> i64 {
        1
    }
}

fn main() {
    println!("{}", tools::hammer() + tools::saw());
}
