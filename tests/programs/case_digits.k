// A character's case mapping collected into a vector gives its characters,
// into text the text; `to_digit` and `is_digit` by radix.
fn main() {
    let lower: Vec<char> = 'A'.to_lowercase().collect();
    let upper = 'ß'.to_uppercase().collect::<Vec<char>>();
    let any: Vec<_> = 'q'.to_uppercase().collect();
    let text: String = 'É'.to_lowercase().collect();
    println!("{:?} {} {:?} {} {:?} {}", lower, lower.len(), upper, upper.len(), any, text);
    let words: Vec<String> = ['X', 'y'].iter().map(|c| c.to_lowercase().collect()).collect();
    println!("{:?} {}", words, 'Σ'.to_lowercase().count());
    for (c, radix) in [('7', 8), ('8', 8), ('z', 36), ('F', 16), ('g', 16), ('1', 2)] {
        println!("{} {} {:?} {}", c, radix, c.to_digit(radix), c.is_digit(radix));
    }
    let radix = 40;
    println!("{:?}", 'z'.to_digit(radix));
}
