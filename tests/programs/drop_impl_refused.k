// A guard that reports when it goes out of scope: its `drop` would never
// run, so the program is refused rather than print only half its lines.
struct Guard {
    name: String,
}

impl Drop for Guard {
    fn drop(&mut self) {
        println!("releasing {}", self.name);
    }
}

fn main() {
    let _outer = Guard { name: "outer".to_string() };
    {
        let _inner = Guard { name: "inner".to_string() };
        println!("in block");
    }
    println!("done");
}
