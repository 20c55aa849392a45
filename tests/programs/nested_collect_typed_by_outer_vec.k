// Rows of a board gathered into text: the inner `collect()` of a `map` takes
// its type from the vector the outer `collect()` fills.
fn main() {
    let board = "#.#\n..#\n###";
    let grid: Vec<Vec<char>> = board.lines().map(|l| l.chars().collect()).collect();
    let rows: Vec<String> = grid.iter().map(|r| r.iter().collect()).collect();
    println!("{:?}", rows);
    let flipped: Vec<String> = grid.iter().map(|r| r.iter().rev().collect()).collect();
    println!("{:?}", flipped);
    let cols: Vec<String> = (0..3).map(|c| grid.iter().map(|r| r[c]).collect()).collect();
    println!("{:?}", cols);
    let word: Vec<char> = "racecar".chars().collect();
    let triples: Vec<String> = word.windows(3).map(|w| w.iter().collect()).filter(|s: &String| s != "cec").collect();
    println!("{:?}", triples);
    let parts: Vec<String> = word.chunks(3).map(|w| w.iter().map(|c| c.to_ascii_uppercase()).collect()).collect();
    println!("{:?}", parts);
    let counts: Vec<Vec<usize>> = grid.iter().map(|r| r.iter().map(|&c| if c == '#' { 1 } else { 0 }).collect()).collect();
    println!("{:?}", counts);
    let walls: usize = counts.iter().map(|r| r.iter().sum::<usize>()).sum();
    println!("walls {}", walls);
}
