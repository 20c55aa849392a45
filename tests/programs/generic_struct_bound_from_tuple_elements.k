// A generic struct whose parameters appear only inside the elements of a
// field (`Vec<(K, V)>`, `Vec<(A, Vec<B>)>`) takes its type arguments from
// the elements it is built with: its methods give chars and floats, not the
// words that hold them.
#[derive(Debug)]
struct Ledger<K, V> {
    entries: Vec<(K, V)>,
}

impl<K: Copy + PartialEq, V: Copy + std::ops::Add<Output = V>> Ledger<K, V> {
    fn first_key(&self) -> K {
        self.entries[0].0
    }
    fn total_for(&self, k: K, zero: V) -> V {
        self.entries.iter().filter(|e| e.0 == k).fold(zero, |acc, e| acc + e.1)
    }
    fn keys(&self) -> Vec<K> {
        let mut out: Vec<K> = Vec::new();
        for e in &self.entries {
            if !out.contains(&e.0) {
                out.push(e.0);
            }
        }
        out
    }
}

struct Groups<A, B> {
    pairs: Vec<(A, Vec<B>)>,
}

impl<A: Copy, B: Copy> Groups<A, B> {
    fn label(&self, i: usize) -> A {
        self.pairs[i].0
    }
    fn last_member(&self) -> Option<B> {
        self.pairs.last().and_then(|p| p.1.last().copied())
    }
}

fn main() {
    let ledger = Ledger { entries: vec![('x', 2.5), ('y', 1.25), ('x', 0.5)] };
    println!("{} {} {}", ledger.first_key(), ledger.total_for('x', 0.0), ledger.total_for('y', 0.0));
    let keys = ledger.keys();
    println!("{:?} {} {}", keys, keys[1], keys.contains(&'y'));

    let g = Groups { pairs: vec![(1.5f32, vec!['a', 'b']), (-2.0, vec!['z'])] };
    println!("{} {} {:?}", g.label(0), g.label(1), g.last_member());

    let counts = Ledger { entries: vec![(7u8, 300u16), (9, 65000)] };
    println!("{} {}", counts.first_key(), counts.total_for(9, 0));
}
