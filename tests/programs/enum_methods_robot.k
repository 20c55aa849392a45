#[derive(Debug, Clone, Copy, PartialEq)]
enum Dir { North, East, South, West }

impl Dir {
    fn turn_right(&self) -> Dir {
        match self {
            Dir::North => Dir::East,
            Dir::East => Dir::South,
            Dir::South => Dir::West,
            Dir::West => Dir::North,
        }
    }
    fn dx(&self) -> i64 {
        match *self { Dir::East => 1, Dir::West => -1, _ => 0 }
    }
}

struct Robot { x: i64, y: i64, facing: Dir }

impl Robot {
    fn new() -> Robot { Robot { x: 0, y: 0, facing: Dir::North } }
    fn step(&mut self) {
        self.x = self.x + self.facing.dx();
        if self.facing == Dir::North { self.y = self.y + 1; }
        if self.facing == Dir::South { self.y = self.y - 1; }
    }
    fn turn(&mut self) { self.facing = self.facing.turn_right(); }
}

fn main() -> i64 {
    let mut r = Robot::new();
    r.step();
    r.turn();
    r.step();
    r.step();
    r.turn();
    r.step();
    println(r.x);
    println(r.y);
    let d = r.facing;
    match d {
        Dir::South => println("south"),
        _ => println("other"),
    }
    r.x * 10 + r.y
}
