// Cleaning words: trims by a closure, case maps of single characters,
// extending a text from iterators, and comparing two iterators.

fn clean(word: &str) -> &str {
    word.trim_matches(|c: char| !c.is_alphanumeric())
}

fn title_case(word: &str) -> String {
    let mut chars = word.chars();
    match chars.next() {
        Some(first) => first.to_uppercase().collect::<String>() + &chars.as_str().to_lowercase(),
        None => String::new(),
    }
}

fn is_palindrome(s: &str) -> bool {
    let letters: Vec<char> = s.chars().filter(|c| c.is_alphanumeric()).map(|c| c.to_ascii_lowercase()).collect();
    letters.iter().eq(letters.iter().rev())
}

fn main() {
    let cases = ["  ..Hello, World!!  ", "***", "", "ab", "--ünï--", "x.y"];
    for s in cases.iter() {
        let a = clean(s);
        let b = s.trim_start_matches(|c: char| !c.is_alphanumeric());
        let c = s.trim_end_matches(|c: char| c == '!' || c == ' ' || c == '-');
        println!("[{}] [{}] [{}]", a, b, c);
    }
    println!("[{}]", "123abc456".trim_start_matches(char::is_numeric));
    println!("[{}]", "123abc456".trim_matches(char::is_numeric).to_uppercase());

    let titled: Vec<String> = "the qUICK éclair".split(' ').map(title_case).collect();
    println!("{}", titled.join(" "));
    let f = 'a';
    let s: String = f.to_uppercase().collect();
    println!("{} {} {}", s, f.to_uppercase(), 'ß'.to_uppercase());
    println!("{}", 'Q'.to_lowercase().to_string() + "x");
    println!("{} {}", 'é'.to_uppercase().next().unwrap(), 'ß'.to_uppercase().count());
    for m in 'ß'.to_uppercase() {
        print!("<{}>", m);
    }
    println!();

    let mut shout = String::with_capacity(16);
    for c in "hello".chars() {
        shout.extend(c.to_uppercase());
    }
    shout.extend(vec!['-', '>']);
    shout.extend(["-x", "-y"].iter());
    let words = vec!["one".to_string(), "two".to_string()];
    shout.extend(words.iter().map(|w| w.to_uppercase()));
    shout.extend("xyz".chars().rev());
    shout.extend(['!'; 3]);
    println!("{} ({} bytes)", shout, shout.len());
    let mut lower = String::new();
    lower.extend(shout.chars().filter(|c| c.is_lowercase()));
    println!("{lower}");

    for s in ["A man, a plan, a canal: Panama", "hello", "", "Was it a car or a cat I saw?"] {
        println!("{:?} {}", s, is_palindrome(s));
    }
    let a = vec![1, 2, 3];
    println!("{} {}", a.iter().eq([1, 2, 3].iter()), a.iter().ne(a.iter().rev()));
    println!("{} {}", "abc".chars().rev().eq("cba".chars()), "abc".chars().eq("abcd".chars()));
}
