// Character properties and case mappings beyond Latin-1: Greek, Cyrillic,
// Arabic-Indic digits, CJK, wide spaces, a combining mark, and letters whose
// case maps to more than one character or to a title form.
fn main() {
    for c in ['Ω', 'ω', 'Ж', 'ж', '٣', '七', '中', '\u{2003}', '\u{3000}', 'ß', 'ǅ', 'ǆ', 'Ⅻ', 'ⅻ', '\u{301}', '\u{85}', 'ﬁ', 'İ', 'ς'] {
        println!("{:?} alpha={} num={} alnum={} space={} upper={} lower={} control={}",
            c, c.is_alphabetic(), c.is_numeric(), c.is_alphanumeric(), c.is_whitespace(),
            c.is_uppercase(), c.is_lowercase(), c.is_control());
        println!("  upper={} lower={}", c.to_uppercase(), c.to_lowercase());
    }
    println!("{}", "Straße ΟΔΥΣΣΕΥΣ ǅemal Привет ΣΑΣ Σ".to_lowercase());
    println!("{}", "straße ὀδυσσεύς ǆ привет ﬁ ﬃ".to_uppercase());
    let words: Vec<&str> = "alpha\u{2003}βήτα\u{3000}γάμμα".split_whitespace().collect();
    println!("{:?}", words);
    println!("[{}]", "\u{2003} ٣٤ \u{3000}".trim());
    let digits = "٣七x٤".chars().filter(|c| c.is_numeric()).count();
    let letters = "٣七x٤Ж".chars().filter(|c| c.is_alphabetic()).count();
    println!("{} {}", digits, letters);
}
