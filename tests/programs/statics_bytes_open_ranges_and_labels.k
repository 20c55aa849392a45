// Statics, byte literals and byte strings, digits and characters, open
// ranges, labelled blocks, const fns and associated constants.
static GREETING: &str = "hello";
static LIMITS: [i32; 3] = [3, 5, 8];

const fn square(x: i64) -> i64 {
    x * x
}

const AREA: i64 = square(12);

struct Grid {
    cells: Vec<u8>,
}

impl Grid {
    const WIDTH: usize = 4;
    pub const WALL: u8 = b'#';

    fn new() -> Grid {
        Grid { cells: vec![b'.'; Self::WIDTH * 2] }
    }

    fn walls(&self) -> usize {
        self.cells.iter().filter(|&&c| c == Self::WALL).count()
    }
}

fn digit_sum(s: &str) -> u32 {
    let mut total = 0;
    for b in s.bytes() {
        if b.is_ascii_digit() {
            total += (b - b'0') as u32;
        }
    }
    total
}

fn main() {
    println!("{} {} {}", GREETING, LIMITS[1], AREA);
    let c = b'a';
    let word = b"hey";
    println!("{} {} {} {}", c, word[1], word.len(), (word[0] - b'a') as i32);
    let text = "a1b22c";
    let raw = text.as_bytes();
    println!("{} {} {}", raw.len(), raw[1] as char, digit_sum(text));
    println!("{} {} {}", 'A' as u8, 98u8 as char, (b'a' + 2) as char);
    println!("{} {}", char::from_digit(7, 10).unwrap(), std::char::from_digit(11, 16).unwrap());
    println!("{} {}", '9'.to_digit(10).unwrap(), 'x'.to_digit(10).is_none());
    let shout: String = "quiet".bytes().map(|b| (b - 32) as char).collect();
    println!("{}", shout);
    match raw[2] {
        b'a'..=b'z' => println!("lower"),
        b'0'..=b'9' => println!("digit"),
        _ => println!("other"),
    }

    let firsts: Vec<i32> = (1..).take(5).collect();
    println!("{:?}", firsts);
    let squares: Vec<u64> = (1..).map(|n: u64| n * n).take_while(|&s| s < 50).collect();
    println!("{:?}", squares);
    let mut n = 0;
    for i in 10.. {
        if i * i > 200 {
            n = i;
            break;
        }
    }
    println!("{}", n);

    let v = vec![4, 9, 16];
    let found = 'search: {
        for (i, x) in v.iter().enumerate() {
            if *x > 5 {
                break 'search i as i32;
            }
        }
        -1
    };
    let none = 'look: {
        if v.is_empty() {
            break 'look 0;
        }
        v.len() * 10
    };
    println!("{} {}", found, none);

    let mut g = Grid::new();
    g.cells[1] = Grid::WALL;
    g.cells[6] = b'#';
    println!("{} {} {}", g.walls(), Grid::WIDTH, g.cells[0] as char);
}
