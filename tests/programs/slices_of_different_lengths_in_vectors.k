// Rows of different lengths kept as slices in one vector.
fn total(xs: &[i32]) -> i32 { xs.iter().sum() }

fn widest(rows: &[&[i32]]) -> usize { rows.iter().map(|r| r.len()).max().unwrap_or(0) }

fn main() {
    let rows: Vec<&[i32]> = vec![&[1, 2], &[3, 4, 5], &[], &[10]];
    for (i, r) in rows.iter().enumerate() {
        println!("row {}: {:?} len {} total {}", i, r, r.len(), total(r));
    }
    println!("widest {}", widest(&rows));
    let words: Vec<&[u8]> = vec![b"kivo", &[0x68, 0x69], b"!"];
    let lens: Vec<usize> = words.iter().map(|w| w.len()).collect();
    println!("{:?} {:?}", lens, words[1]);
    let fixed: [&[u8]; 3] = [b"ab", &[0x68, 0x69, 0x6a], b""];
    for f in fixed { print!("{} ", f.len()); }
    println!();
}
