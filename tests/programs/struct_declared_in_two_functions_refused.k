// Two bodies declaring one type name are refused: the module would hold
// both, and one would be read as the other.
fn area() -> i32 {
    struct Shape { w: i32, h: i32 }
    let s = Shape { w: 2, h: 3 };
    s.w * s.h
}

fn label() -> String {
    struct Shape { name: String }
    let s = Shape { name: "box".to_string() };
    s.name
}

fn main() {
    println!("{} {}", area(), label());
}
