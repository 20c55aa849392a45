fn is_palindrome(s: &str) -> bool {
    let cleaned: Vec<char> = s.chars().filter(|c| c.is_alphanumeric()).map(|c| c.to_ascii_lowercase()).collect();
    let rev: Vec<char> = cleaned.iter().rev().cloned().collect();
    cleaned == rev
}

fn caesar(s: &str, shift: u8) -> String {
    s.chars()
        .map(|c| {
            if c.is_ascii_lowercase() {
                (((c as u8 - b'a' + shift) % 26) + b'a') as char
            } else if c.is_ascii_uppercase() {
                (((c as u8 - b'A' + shift) % 26) + b'A') as char
            } else {
                c
            }
        })
        .collect()
}

fn main() {
    let s = "Hello, World";
    let r: String = s.chars().rev().collect();
    println!("{}", r);
    println!("{}", s.to_uppercase());
    println!("{}", s.to_lowercase());
    println!("{}", s.len());
    println!("{}", s.replace("l", "L"));
    println!("{}", s.starts_with("Hell"));
    println!("{:?}", s.find("World"));
    println!("{:?}", s.find('z'));
    println!("{}", is_palindrome("A man, a plan, a canal: Panama"));
    println!("{}", is_palindrome("kivo"));
    println!("{}", caesar("Hello, World", 3));
    let parts: Vec<&str> = "a,b,,c".split(',').collect();
    println!("{:?} {}", parts, parts.len());
    let nums: Vec<f64> = " 1.5 2.25  -3 ".split_whitespace().map(|t| t.parse::<f64>().unwrap()).collect();
    println!("{:?}", nums);
    let total: f64 = nums.iter().sum();
    println!("{}", total);
    let bad = "12x".parse::<i32>();
    println!("{}", bad.is_err());
    let word = "rust";
    let mut chars: Vec<char> = word.chars().collect();
    chars.sort();
    let sorted: String = chars.into_iter().collect();
    println!("{}", sorted);
    let first = s.chars().next().unwrap();
    let last = s.chars().last().unwrap();
    println!("{} {}", first, last);
    let vowels = s.chars().filter(|c| "aeiouAEIOU".contains(*c)).count();
    println!("vowels {}", vowels);
    let mut owned = String::from("abc");
    owned.push_str("def");
    owned.push('!');
    owned = format!(">{}", owned);
    println!("{} {}", owned, owned.len());
    println!("{}", &owned[1..4]);
    let n: u32 = "7".chars().next().unwrap().to_digit(10).unwrap();
    println!("{}", n * 6);
    println!("{:?}", std::char::from_digit(7, 10));
    let t = "x=1;y=22;z=333";
    for kv in t.split(';') {
        let (k, v) = kv.split_once('=').unwrap();
        print!("{}:{} ", k.to_uppercase(), v.len());
    }
    println!();
    println!("{}", "abc".chars().map(|c| c as u32).sum::<u32>());
}
