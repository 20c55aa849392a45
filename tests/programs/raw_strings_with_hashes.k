fn main() {
    let a = r#"path // not a comment "q""#;
    let b = r##"has "# inside"##;
    let c = r"plain\n";
    println!("{}|{}|{}", a, b, c);
    println!(r#"{} said "hi""#, "bob");
    let lines: Vec<&str> = r#"x=1
y="2""#.lines().collect();
    println!("{:?} {}", lines, a.len());
}
