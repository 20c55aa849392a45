// Tokens cut out of a line by what kind of character stands there.
fn numbers_in(line: &str) -> Vec<i64> {
    line.split(|c: char| !c.is_ascii_digit())
        .filter(|piece| !piece.is_empty())
        .map(|piece| piece.parse::<i64>().unwrap())
        .collect()
}

fn main() {
    let order = "3 apples, 12 pears;7 figs";
    println!("{:?}", numbers_in(order));
    println!("{}", numbers_in(order).iter().sum::<i64>());

    let fields: Vec<&str> = "name=ann;age=31,city=oslo".split(|c: char| ";,".contains(c)).collect();
    println!("{:?}", fields);

    let is_sep = |c: char| c == '/';
    println!("{:?}", "/usr//local/".split(is_sep).collect::<Vec<&str>>());

    // `find` gives the byte index of the first character the test holds for.
    let word = "héllo wörld";
    println!("{:?}", word.find(|c: char| c.is_whitespace()));
    println!("{:?}", word.find(|c: char| c == 'ö'));
    println!("{:?}", word.find(|c: char| c.is_ascii_digit()));
    if let Some(at) = word.find(|c: char| !c.is_alphabetic()) {
        println!("[{}] [{}]", &word[..at], &word[at + 1..]);
    }
}
