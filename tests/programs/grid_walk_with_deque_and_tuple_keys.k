// A grid walked breadth first: a VecDeque as the queue, the cells seen in a
// HashSet of (row, column) tuples and the distances in a HashMap keyed by
// them.
use std::collections::HashMap;
use std::collections::HashSet;
use std::collections::VecDeque;

fn shortest(grid: &Vec<Vec<char>>, start: (i32, i32), goal: (i32, i32)) -> Option<i32> {
    let rows = grid.len() as i32;
    let cols = grid[0].len() as i32;
    let mut seen: HashSet<(i32, i32)> = HashSet::new();
    let mut dist: HashMap<(i32, i32), i32> = HashMap::new();
    let mut queue = VecDeque::new();
    queue.push_back(start);
    seen.insert(start);
    dist.insert(start, 0);
    while let Some((r, c)) = queue.pop_front() {
        if (r, c) == goal {
            return Some(dist[&(r, c)]);
        }
        for (dr, dc) in [(0, 1), (1, 0), (0, -1), (-1, 0)] {
            let (nr, nc) = (r + dr, c + dc);
            if nr < 0 || nc < 0 || nr >= rows || nc >= cols {
                continue;
            }
            if grid[nr as usize][nc as usize] == '#' {
                continue;
            }
            if seen.insert((nr, nc)) {
                let d = dist[&(r, c)] + 1;
                dist.insert((nr, nc), d);
                queue.push_back((nr, nc));
            }
        }
    }
    None
}

fn main() {
    let text = "..#....\n.##.##.\n....#..\n.#..#.#\n...#...";
    let grid: Vec<Vec<char>> = text.lines().map(|l| l.chars().collect()).collect();
    match shortest(&grid, (0, 0), (4, 6)) {
        Some(d) => println!("steps: {}", d),
        None => println!("no way"),
    }
    match shortest(&grid, (0, 0), (0, 3)) {
        Some(d) => println!("steps: {}", d),
        None => println!("no way"),
    }
    let mut walls: HashMap<(i32, i32), char> = HashMap::new();
    for (r, line) in grid.iter().enumerate() {
        for (c, &ch) in line.iter().enumerate() {
            if ch == '#' {
                walls.insert((r as i32, c as i32), ch);
            }
        }
    }
    let mut cells: Vec<(i32, i32)> = walls.keys().cloned().collect();
    cells.sort();
    println!("{} walls, first {:?}, last {:?}", walls.len(), cells[0], cells[cells.len() - 1]);
    println!("{} {}", walls.contains_key(&(1, 1)), walls.contains_key(&(0, 0)));
    let (wall, open) = ((3, 4), (3, 5));
    println!("{} {}", walls.get(&wall).is_some(), walls.get(&open).is_some());
    let mut deque: VecDeque<i32> = VecDeque::new();
    deque.push_back(2);
    deque.push_front(1);
    deque.push_back(3);
    println!("{} {} {}", deque.front().unwrap(), deque.back().unwrap(), deque.len());
    println!("{} {}", deque.pop_back().unwrap_or(-1), deque.pop_front().unwrap_or(-1));
    println!("{} {}", deque.pop_front().unwrap_or(-1), deque.pop_front().unwrap_or(-1));
}
