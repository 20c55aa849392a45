// A breadth-first walk whose queue starts from `VecDeque::from`, over a
// board whose rows start from `Vec::from`.
use std::collections::VecDeque;

fn main() {
    let rows = Vec::from(["S.#.", "..#.", "#...", "..#G"]);
    let grid: Vec<Vec<char>> = rows.iter().map(|r| r.chars().collect()).collect();
    let (h, w) = (grid.len(), grid[0].len());
    let mut dist = vec![vec![-1i32; w]; h];
    dist[0][0] = 0;
    let mut queue = VecDeque::from(vec![(0usize, 0usize)]);
    let steps: Vec<(i32, i32)> = Vec::from([(0, 1), (1, 0), (0, -1), (-1, 0)]);
    while let Some((r, c)) = queue.pop_front() {
        for &(dr, dc) in &steps {
            let (nr, nc) = (r as i32 + dr, c as i32 + dc);
            if nr < 0 || nc < 0 || nr >= h as i32 || nc >= w as i32 { continue; }
            let (nr, nc) = (nr as usize, nc as usize);
            if grid[nr][nc] == '#' || dist[nr][nc] >= 0 { continue; }
            dist[nr][nc] = dist[r][c] + 1;
            queue.push_back((nr, nc));
        }
    }
    for row in &dist {
        println!("{}", row.iter().map(|d| format!("{:>3}", d)).collect::<String>());
    }
    println!("goal {}", dist[h - 1][w - 1]);
    let mut order = VecDeque::from([3, 1, 2]);
    order.push_front(0);
    let copied = Vec::from(order.clone());
    println!("{:?} {:?} {}", order, copied, copied.len());
}
