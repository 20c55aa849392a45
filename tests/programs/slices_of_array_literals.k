// A text adventure whose rooms list their items as slices of array
// literals: a `let` declared `&[T]` holds the array with its length, and
// branches giving arrays of different lengths give one slice.
#[derive(Debug, Clone, PartialEq)]
enum Room { Hall, Kitchen, Cellar, Garden }

#[derive(Debug)]
struct Player { room: Room, items: Vec<String>, moves: u32 }

const EXITS: &[&str] = &["north", "south", "east", "west", "up", "down"];

fn items_in(room: &Room) -> &'static [&'static str] {
    if *room == Room::Kitchen { &["lamp", "knife"] } else if *room == Room::Garden { &["key"] } else { &[] }
}

impl Player {
    fn go(&mut self, dir: &str) -> Result<(), String> {
        let next = match (&self.room, dir) {
            (Room::Hall, "north") => Room::Kitchen,
            (Room::Hall, "down") if self.items.iter().any(|i| i == "lamp") => Room::Cellar,
            (Room::Hall, "down") => return Err("too dark".to_string()),
            (Room::Kitchen, "south") | (Room::Garden, "west") => Room::Hall,
            (Room::Kitchen, "east") => Room::Garden,
            (Room::Cellar, "up") => Room::Hall,
            (r, d) => return Err(format!("cannot go {} from {:?}", d, r)),
        };
        self.room = next;
        self.moves += 1;
        Ok(())
    }

    fn take(&mut self, item: &str) -> bool {
        let available: &[&str] = match self.room {
            Room::Kitchen => &["lamp", "knife"],
            Room::Garden => &["key"],
            _ => &[],
        };
        if available.contains(&item) && !self.items.iter().any(|i| i == item) {
            self.items.push(item.to_string());
            true
        } else {
            false
        }
    }
}

fn total(v: &[i64]) -> i64 { v.iter().sum() }

fn main() {
    let mut p = Player { room: Room::Hall, items: Vec::new(), moves: 0 };
    let script = ["down", "north", "take lamp", "take lamp", "take spoon", "east", "take key", "west", "down", "up", "fly"];
    for line in script.iter() {
        let mut words = line.split(' ');
        let verb = words.next().unwrap();
        let outcome = match (verb, words.next()) {
            ("take", Some(item)) => if p.take(item) { format!("took {}", item) } else { format!("no {}", item) },
            (dir, None) if EXITS.contains(&dir) => match p.go(dir) {
                Ok(()) => format!("now in {:?}", p.room),
                Err(e) => format!("error: {}", e),
            },
            _ => "?".to_string(),
        };
        println!("{:<10} {}", line, outcome);
    }
    println!("{:?}", p);
    for room in [Room::Hall, Room::Kitchen, Room::Garden] {
        let here = items_in(&room);
        println!("{:?}: {} {:?}", room, here.len(), here);
    }
    let small: &[i64] = &[1, 2, 3];
    let none: &[i64] = &[];
    let names: &[&str] = &["x", "y"];
    println!("{} {} {:?} {} {}", small.len(), total(small), small, none.len(), names.contains(&"y"));
    let pick = |n: usize| -> &[i64] { match n { 0 => &[], 1 => &[5], _ => &[5, 6, 7] } };
    for n in 0..3 {
        let s = pick(n);
        println!("{} {:?} {:?}", s.len(), s, s.last());
    }
}
