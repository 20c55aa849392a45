use std::collections::{HashMap, HashSet, VecDeque};

#[derive(Clone, Copy, PartialEq)]
enum Mark { White, Grey, Black }

struct Graph {
    n: usize,
    adj: Vec<Vec<usize>>,
    names: Vec<String>,
    index: HashMap<String, usize>,
}

impl Graph {
    fn new() -> Self {
        Graph { n: 0, adj: Vec::new(), names: Vec::new(), index: HashMap::new() }
    }

    fn node(&mut self, name: &str) -> usize {
        if let Some(&i) = self.index.get(name) {
            return i;
        }
        self.index.insert(name.to_string(), self.n);
        self.names.push(name.to_string());
        self.adj.push(Vec::new());
        self.n += 1;
        self.n - 1
    }

    fn edge(&mut self, a: &str, b: &str) {
        let (x, y) = (self.node(a), self.node(b));
        self.adj[x].push(y);
    }

    fn neighbors(&self, u: usize) -> &[usize] {
        &self.adj[u]
    }

    fn has_cycle(&self) -> bool {
        fn visit(g: &Graph, u: usize, marks: &mut Vec<Mark>) -> bool {
            marks[u] = Mark::Grey;
            for &v in g.neighbors(u) {
                if marks[v] == Mark::Grey {
                    return true;
                }
                if marks[v] == Mark::White && visit(g, v, marks) {
                    return true;
                }
            }
            marks[u] = Mark::Black;
            false
        }
        let mut marks = vec![Mark::White; self.n];
        (0..self.n).any(|u| marks[u] == Mark::White && visit(self, u, &mut marks))
    }

    fn topo_dfs(&self) -> Vec<&str> {
        fn go(g: &Graph, u: usize, seen: &mut HashSet<usize>, out: &mut Vec<usize>) {
            if !seen.insert(u) {
                return;
            }
            for &v in g.neighbors(u) {
                go(g, v, seen, out);
            }
            out.push(u);
        }
        let mut seen = HashSet::new();
        let mut out = Vec::new();
        for u in 0..self.n {
            go(self, u, &mut seen, &mut out);
        }
        out.iter().rev().map(|&i| self.names[i].as_str()).collect()
    }

    fn levels(&self, start: &str) -> Vec<Vec<String>> {
        let s = self.index[start];
        let mut depth = vec![usize::MAX; self.n];
        depth[s] = 0;
        let mut q = VecDeque::from([s]);
        let mut levels: Vec<Vec<String>> = Vec::new();
        while let Some(u) = q.pop_front() {
            let d = depth[u];
            if levels.len() <= d {
                levels.push(vec![]);
            }
            levels[d].push(self.names[u].clone());
            for &v in self.neighbors(u) {
                if depth[v] == usize::MAX {
                    depth[v] = d + 1;
                    q.push_back(v);
                }
            }
        }
        levels
    }
}

fn main() {
    let mut g = Graph::new();
    let deps = "shirt tie\ntie jacket\npants shoes\npants belt\nbelt jacket\nshirt belt\nsocks shoes\nundershorts pants\nundershorts shoes";
    for line in deps.lines() {
        let parts: Vec<&str> = line.split_whitespace().collect();
        if let [a, b] = parts[..] {
            g.edge(a, b);
        }
    }
    println!("{} nodes, cycle: {}", g.n, g.has_cycle());
    println!("order: {}", g.topo_dfs().join(" < "));
    for (d, names) in g.levels("undershorts").iter().enumerate() {
        println!("level {}: {}", d, names.join(", "));
    }
    let out_degree: Vec<(String, usize)> = g.names.iter().cloned().zip(g.adj.iter().map(|a| a.len())).collect();
    let busiest = out_degree.iter().max_by(|a, b| a.1.cmp(&b.1).then(b.0.cmp(&a.0))).unwrap();
    println!("busiest {:?}", busiest);
    g.edge("jacket", "shirt");
    println!("cycle now: {}", g.has_cycle());
}
