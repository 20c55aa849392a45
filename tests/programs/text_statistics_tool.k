// A small text statistics tool: splitting from either end, repeating,
// trimming one side, ASCII case changes and empty-text checks.
use std::collections::HashMap;

fn banner(title: &str, width: usize) -> String {
    let bar = "=".repeat(width);
    let pad = " ".repeat((width - title.len()) / 2);
    format!("{}\n{}{}\n{}", bar, pad, title.to_ascii_uppercase(), bar)
}

fn main() {
    let text = "  The quick brown fox.\nJumps over the lazy dog!\n\nthe END  ";
    println!("{}", banner("text stats", 20));

    let mut counts: HashMap<String, usize> = HashMap::new();
    for line in text.lines() {
        if line.trim().is_empty() {
            continue;
        }
        for word in line.split_whitespace() {
            let key = word.trim_end_matches('.').trim_end_matches('!').to_ascii_lowercase();
            *counts.entry(key).or_insert(0) += 1;
        }
    }
    let mut words: Vec<(&String, &usize)> = counts.iter().collect();
    words.sort_by(|a, b| b.1.cmp(a.1).then(a.0.cmp(b.0)));
    for (w, n) in words.iter().take(4) {
        println!("{:<8}{:>3} {}", w, n, "*".repeat(**n));
    }

    println!("[{}] [{}]", text.trim_start(), text.trim_end());
    println!("{} {}", "".is_empty(), String::from("x").is_empty());
    println!("{}", "MiXeD éà 123".to_ascii_uppercase());
    println!("{}", "MiXeD ÉÀ 123".to_ascii_lowercase());
    println!("[{}]", "ab".repeat(0));
    println!("{} {} {}", "xxabxx".trim_matches('x'), "--a--".trim_start_matches("-"), "a.b...".trim_end_matches(".."));

    let path = "/usr/local/lib/libkivo.so.1";
    let file = path.rsplit('/').next().unwrap();
    let parts: Vec<&str> = path.rsplitn(2, '/').collect();
    println!("{} {:?}", file, parts);
    let kv: Vec<&str> = "name=kivo=lang".splitn(2, '=').collect();
    println!("{:?}", kv);
    for (case, n) in [("a,b,c,d", 0), ("a,b,c,d", 1), ("a,b,c,d", 3), ("a,b", 5), ("", 2)] {
        let fwd: Vec<&str> = case.splitn(n, ',').collect();
        let back: Vec<&str> = case.rsplitn(n, ',').collect();
        println!("{:?} {} -> {:?} {:?}", case, n, fwd, back);
    }
    let rev: Vec<&str> = "x::y::z".rsplit("::").collect();
    println!("{:?}", rev);
    let overlapping: Vec<&str> = "aaaa".rsplitn(2, "aa").collect();
    println!("{:?}", overlapping);
    let mut ext_count = 0;
    for piece in "a.tar.gz".rsplit('.') {
        ext_count += 1;
        print!("<{}>", piece);
    }
    println!(" {}", ext_count);
}
