// Paths, keys and headers taken apart from their last separator, a few
// replacements counted out, and names compared without regard to case.
fn file_name(path: &str) -> &str {
    match path.rfind('/') {
        Some(i) => &path[i + 1..],
        None => path,
    }
}

fn extension(name: &str) -> Option<&str> {
    let (stem, ext) = name.rsplit_once('.')?;
    if stem.is_empty() { None } else { Some(ext) }
}

fn main() {
    let paths = ["/usr/local/bin/kivoc", "notes.tar.gz", "/etc/.profile", "日本/語.txt"];
    for p in paths.iter() {
        let name = file_name(p);
        println!("{:<22} name={:<10} ext={:?} last_dot={:?}", p, name, extension(name), p.rfind('.'));
    }
    println!("{:?} {:?}", "abc".rfind("zz"), "abc".rfind(""));
    println!("{:?} {:?}", "k::v::w".rsplit_once("::"), "plain".rsplit_once(':'));

    let header = "Content-Type: text/plain; charset=utf-8";
    if let Some((key, value)) = header.split_once(": ") {
        println!("{} | {}", key.to_lowercase(), value.replacen(';', " ;", 1));
    }
    println!("{} {} {}", "aaaa".replacen("a", "b", 2), "x.y.z".replacen('.', "", 5), "abc".replacen("", "-", 2));

    let wanted = ["GET", "post", "Delete"];
    for method in ["get", "POST", "put", "DELETE"] {
        let known = wanted.iter().any(|w| w.eq_ignore_ascii_case(method));
        println!("{:>6} known={}", method, known);
    }
    println!("{}", "Straße".eq_ignore_ascii_case("STRAßE"));
}
