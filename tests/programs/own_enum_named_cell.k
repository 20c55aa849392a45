// A program's own enum named `Cell` is that enum, not the library's shared
// cell: its variants with fields build, match and clone as any enum's do.
#[derive(Debug, Clone, PartialEq)]
enum Cell { Empty, Wall(u8), Door { id: u8, open: bool } }

fn describe(c: &Cell) -> String {
    match c {
        Cell::Empty => "empty".to_string(),
        Cell::Wall(h) => format!("wall {}", h),
        Cell::Door { id, open: true } => format!("open door {}", id),
        Cell::Door { id, .. } => format!("shut door {}", id),
    }
}

fn main() {
    let mut row = vec![Cell::Empty, Cell::Wall(3), Cell::Door { id: 2, open: false }];
    let copy = row.clone();
    if let Cell::Door { open, .. } = &mut row[2] { *open = true; }
    for c in &row { println!("{}", describe(c)); }
    println!("{:?}", copy);
    println!("{}", row.iter().filter(|c| matches!(c, Cell::Wall(_))).count());
    println!("{}", row[1] == Cell::Wall(3));
}
