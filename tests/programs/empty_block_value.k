fn side() {}

fn main() {
    let c = "ab".len() > 1;
    let cases = [
        ("{}", format!("{:?}", {})),
        ("{ }", format!("{:?}", { })),
        ("if else", format!("{:?}", if c { } else { })),
        ("call", format!("{:?}", side())),
    ];
    for (name, shown) in cases.iter() {
        println!("{}: {}", name, shown);
    }
    let e = {};
    println!("{:?}", e);
}
