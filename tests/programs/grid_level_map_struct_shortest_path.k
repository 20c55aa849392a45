use std::collections::VecDeque;

struct Map {
    cells: Vec<Vec<char>>,
    width: usize,
    height: usize,
}

impl Map {
    fn parse(text: &str) -> Map {
        let cells: Vec<Vec<char>> = text.lines().map(|l| l.chars().collect()).collect();
        let height = cells.len();
        let width = cells[0].len();
        Map { cells, width, height }
    }

    fn find(&self, c: char) -> Option<(usize, usize)> {
        for (r, row) in self.cells.iter().enumerate() {
            if let Some(col) = row.iter().position(|&x| x == c) {
                return Some((r, col));
            }
        }
        None
    }

    fn open(&self, r: i64, c: i64) -> bool {
        r >= 0 && c >= 0 && (r as usize) < self.height && (c as usize) < self.width && self.cells[r as usize][c as usize] != '#'
    }

    fn shortest(&self, from: (usize, usize), to: (usize, usize)) -> Option<Vec<(usize, usize)>> {
        let mut prev = vec![vec![None; self.width]; self.height];
        let mut seen = vec![vec![false; self.width]; self.height];
        let mut q = VecDeque::new();
        q.push_back(from);
        seen[from.0][from.1] = true;
        while let Some((r, c)) = q.pop_front() {
            if (r, c) == to {
                let mut path = vec![to];
                let mut at = to;
                while let Some(p) = prev[at.0][at.1] {
                    path.push(p);
                    at = p;
                }
                path.reverse();
                return Some(path);
            }
            for (dr, dc) in [(-1i64, 0i64), (1, 0), (0, -1), (0, 1)] {
                let (nr, nc) = (r as i64 + dr, c as i64 + dc);
                if self.open(nr, nc) && !seen[nr as usize][nc as usize] {
                    seen[nr as usize][nc as usize] = true;
                    prev[nr as usize][nc as usize] = Some((r, c));
                    q.push_back((nr as usize, nc as usize));
                }
            }
        }
        None
    }

    fn mark(&mut self, path: &[(usize, usize)]) {
        for &(r, c) in &path[1..path.len() - 1] {
            self.cells[r][c] = '*';
        }
    }

    fn render(&self) -> String {
        self.cells.iter().map(|row| row.iter().collect::<String>()).collect::<Vec<_>>().join("\n")
    }
}

fn manhattan(a: (usize, usize), b: (usize, usize)) -> u64 {
    let dr = (a.0 as i64 - b.0 as i64).unsigned_abs();
    let dc = (a.1 as i64 - b.1 as i64).unsigned_abs();
    dr + dc
}

fn main() {
    let level = "S..#....\n.#.#.##.\n.#...#..\n.####.#.\n......#E";
    let mut map = Map::parse(level);
    let start = map.find('S').unwrap();
    let end = map.find('E').unwrap();
    println!("{}x{} start {:?} end {:?} manhattan {}", map.width, map.height, start, end, manhattan(start, end));
    match map.shortest(start, end) {
        Some(path) => {
            println!("steps {}", path.len() - 1);
            map.mark(&path);
            println!("{}", map.render());
        }
        None => println!("no way through"),
    }
    let walls = map.cells.iter().flatten().filter(|&&c| c == '#').count();
    println!("walls {} missing {:?}", walls, map.find('X'));
    let extremes = [i32::MIN.unsigned_abs(), (-7i32).unsigned_abs(), 9i32.unsigned_abs()];
    println!("{:?} {}", extremes, i64::MIN.unsigned_abs());
    let blocked = Map::parse("S#\n#E");
    println!("{:?}", blocked.shortest((0, 0), (1, 1)).map(|p| p.len()));
}
