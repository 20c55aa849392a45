// A graph kept as adjacency lists made with `vec![Vec::new(); n]`: every
// node's list is its own. Maps report what an insert replaced.
use std::collections::{BTreeMap, HashMap, HashSet, VecDeque};

fn bfs(adj: &Vec<Vec<usize>>, start: usize) -> Vec<i64> {
    let mut dist = vec![-1i64; adj.len()];
    let mut queue: VecDeque<usize> = VecDeque::new();
    dist[start] = 0;
    queue.push_back(start);
    while let Some(u) = queue.pop_front() {
        for &w in &adj[u] {
            if dist[w] < 0 {
                dist[w] = dist[u] + 1;
                queue.push_back(w);
            }
        }
    }
    dist
}

fn dfs(adj: &Vec<Vec<usize>>, u: usize, seen: &mut HashSet<usize>, order: &mut Vec<usize>) {
    if !seen.insert(u) {
        return;
    }
    order.push(u);
    for &w in adj[u].iter() {
        dfs(adj, w, seen, order);
    }
}

fn row(n: usize) -> Vec<i64> {
    println!("row built");
    vec![7; n]
}

fn main() {
    let edges = vec![(0, 1), (0, 2), (1, 3), (2, 3), (3, 4), (5, 6)];
    let mut adj: Vec<Vec<usize>> = vec![Vec::new(); 7];
    for &(a, b) in &edges {
        adj[a].push(b);
        adj[b].push(a);
    }
    println!("{:?}", adj);
    println!("dist {:?}", bfs(&adj, 0));
    let mut seen = HashSet::new();
    let mut order: Vec<usize> = Vec::new();
    dfs(&adj, 0, &mut seen, &mut order);
    println!("dfs {:?}, {} seen", order, seen.len());

    // Each element is a clone of the value, evaluated once.
    let mut labels = vec![String::new(); 3];
    labels[0].push_str("ab");
    labels[2] = String::from("z");
    println!("{:?}", labels);
    let base = vec![1, 2];
    let mut copies = vec![base.clone(); 3];
    copies[1][0] = 9;
    copies[2].push(3);
    println!("{:?} {:?}", copies, base);
    let mut built = vec![row(2); 2];
    built[0][1] = 0;
    println!("{:?}", built);
    let mut counters: Vec<HashMap<i64, i64>> = vec![HashMap::new(); 2];
    counters[0].insert(1, 2);
    println!("{} {}", counters[0].len(), counters[1].len());

    let mut stock: HashMap<&str, i64> = HashMap::new();
    println!("{:?}", stock.insert("bolt", 10));
    println!("{:?}", stock.insert("bolt", 12));
    if let Some(old) = stock.insert("bolt", 15) {
        println!("bolt was {}", old);
    }
    let mut replaced = 0;
    for i in 0..5 {
        if stock.insert("nut", i).is_some() {
            replaced += 1;
        }
    }
    println!("{} replaced, nut {:?}", replaced, stock.get("nut"));
    let mut names: BTreeMap<i64, String> = BTreeMap::new();
    names.insert(2, "two".to_string());
    let prev = names.insert(2, "deux".to_string());
    println!("{:?} {:?}", prev, names);
    match names.insert(3, "trois".to_string()) {
        None => println!("new key"),
        Some(v) => println!("replaced {}", v),
    }
}
