use std::collections::VecDeque;
use std::collections::HashSet;

fn bfs(adj: &Vec<Vec<usize>>, start: usize) -> Vec<Option<usize>> {
    let mut dist = vec![None; adj.len()];
    let mut q = VecDeque::new();
    dist[start] = Some(0);
    q.push_back(start);
    while let Some(u) = q.pop_front() {
        let d = dist[u].unwrap();
        for &v in &adj[u] {
            if dist[v].is_none() {
                dist[v] = Some(d + 1);
                q.push_back(v);
            }
        }
    }
    dist
}

fn dfs_rec(adj: &Vec<Vec<usize>>, u: usize, seen: &mut Vec<bool>, order: &mut Vec<usize>) {
    seen[u] = true;
    order.push(u);
    for &v in adj[u].iter() {
        if !seen[v] {
            dfs_rec(adj, v, seen, order);
        }
    }
}

fn dfs_stack(adj: &[Vec<usize>], start: usize) -> Vec<usize> {
    let mut seen = HashSet::new();
    let mut stack = vec![start];
    let mut order = vec![];
    while let Some(u) = stack.pop() {
        if !seen.insert(u) {
            continue;
        }
        order.push(u);
        for &v in adj[u].iter().rev() {
            if !seen.contains(&v) {
                stack.push(v);
            }
        }
    }
    order
}

fn topo_sort(n: usize, edges: &[(usize, usize)]) -> Result<Vec<usize>, String> {
    let mut indeg = vec![0u32; n];
    let mut adj = vec![vec![]; n];
    for &(a, b) in edges {
        adj[a].push(b);
        indeg[b] += 1;
    }
    let mut ready: VecDeque<usize> = (0..n).filter(|&i| indeg[i] == 0).collect();
    let mut out = Vec::with_capacity(n);
    while let Some(u) = ready.pop_front() {
        out.push(u);
        for &v in &adj[u] {
            indeg[v] -= 1;
            if indeg[v] == 0 {
                ready.push_back(v);
            }
        }
    }
    if out.len() == n {
        Ok(out)
    } else {
        Err(format!("cycle among {} nodes", n - out.len()))
    }
}

struct UnionFind {
    parent: Vec<usize>,
    rank: Vec<u8>,
    sets: usize,
}

impl UnionFind {
    fn new(n: usize) -> Self {
        UnionFind { parent: (0..n).collect(), rank: vec![0; n], sets: n }
    }
    fn find(&mut self, x: usize) -> usize {
        if self.parent[x] != x {
            let root = self.find(self.parent[x]);
            self.parent[x] = root;
        }
        self.parent[x]
    }
    fn union(&mut self, a: usize, b: usize) -> bool {
        let (ra, rb) = (self.find(a), self.find(b));
        if ra == rb {
            return false;
        }
        match self.rank[ra].cmp(&self.rank[rb]) {
            std::cmp::Ordering::Less => self.parent[ra] = rb,
            std::cmp::Ordering::Greater => self.parent[rb] = ra,
            std::cmp::Ordering::Equal => {
                self.parent[rb] = ra;
                self.rank[ra] += 1;
            }
        }
        self.sets -= 1;
        true
    }
}

fn kruskal(n: usize, edges: &mut Vec<(u32, usize, usize)>) -> (u32, Vec<(usize, usize)>) {
    edges.sort();
    let mut uf = UnionFind::new(n);
    let mut total = 0;
    let mut used = Vec::new();
    for &(w, a, b) in edges.iter() {
        if uf.union(a, b) {
            total += w;
            used.push((a, b));
        }
    }
    (total, used)
}

fn path_to(adj: &Vec<Vec<usize>>, from: usize, to: usize) -> Option<Vec<usize>> {
    let mut prev = vec![None; adj.len()];
    let mut seen = [false; 8];
    let mut q = VecDeque::from(vec![from]);
    seen[from] = true;
    while let Some(u) = q.pop_front() {
        for &v in &adj[u] {
            if !seen[v] {
                seen[v] = true;
                prev[v] = Some(u);
                q.push_back(v);
            }
        }
    }
    if !seen[to] {
        return None;
    }
    let mut path = vec![to];
    let mut at = to;
    while let Some(p) = prev[at] {
        path.push(p);
        at = p;
    }
    path.reverse();
    Some(path)
}

fn main() {
    let n = 7;
    let mut adj: Vec<Vec<usize>> = vec![Vec::new(); n];
    for (a, b) in [(0, 1), (0, 2), (1, 3), (2, 3), (3, 4), (5, 6)] {
        adj[a].push(b);
        adj[b].push(a);
    }
    let dist = bfs(&adj, 0);
    let shown: Vec<String> = dist
        .iter()
        .map(|d| match d { Some(x) => x.to_string(), None => "-".to_string() })
        .collect();
    println!("bfs: {}", shown.join(" "));
    println!("path 0->4: {:?}, 0->6: {:?}", path_to(&adj, 0, 4), path_to(&adj, 0, 6));
    let mut labels = [None; 4];
    labels[2] = Some("two".to_string());
    labels[0] = Some(String::from("zero"));
    let named: Vec<String> = labels.iter().flatten().cloned().collect();
    println!("{:?} {:?}", labels, named);
    let mut grid = vec![vec![None; 3]; 2];
    grid[1][2] = Some(-1.5);
    grid[0][0] = Some(2.25);
    let total: f64 = grid.iter().map(|row| row.iter().filter_map(|c| *c).sum::<f64>()).sum();
    println!("{:?} total={}", grid, total);
    let mut seen = vec![false; n];
    let mut order = Vec::new();
    dfs_rec(&adj, 0, &mut seen, &mut order);
    println!("dfs rec: {:?}", order);
    println!("dfs stack: {:?}", dfs_stack(&adj, 0));
    let components = (0..n).filter(|&i| !seen[i]).count();
    println!("unvisited: {}", components);
    match topo_sort(6, &[(5, 2), (5, 0), (4, 0), (4, 1), (2, 3), (3, 1)]) {
        Ok(order) => println!("topo: {:?}", order),
        Err(e) => println!("error: {}", e),
    }
    match topo_sort(3, &[(0, 1), (1, 2), (2, 1)]) {
        Ok(order) => println!("topo: {:?}", order),
        Err(e) => println!("error: {}", e),
    }
    let mut edges = vec![(7, 0, 1), (5, 0, 3), (8, 1, 2), (9, 1, 3), (7, 1, 4), (5, 2, 4), (15, 3, 4), (6, 3, 5), (8, 4, 5), (9, 4, 6), (11, 5, 6)];
    let (w, used) = kruskal(7, &mut edges);
    println!("mst weight {} edges {:?}", w, used);
    let mut uf = UnionFind::new(10);
    for (a, b) in [(1, 2), (3, 4), (2, 3), (7, 8), (1, 4)] {
        let merged = uf.union(a, b);
        print!("{} ", merged);
    }
    println!();
    println!("sets={} same(1,4)={} same(1,7)={}", uf.sets, uf.find(1) == uf.find(4), uf.find(1) == uf.find(7));
}
