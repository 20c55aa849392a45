// `acc = step(acc, i)`: each round's result may go into the slot the
// argument came from, since the callee writes it only as it returns.
// Snapshots taken along the way keep the round they were taken in.
struct Acc { sum: i64, last: i64, rounds: i64 }

fn start() -> Acc { Acc { sum: 0, last: -1, rounds: 0 } }
fn step(a: Acc, i: i64) -> Acc { Acc { sum: a.sum + i, last: i, rounds: a.rounds + 1 } }
fn swapped(a: Acc) -> Acc { Acc { sum: a.last, last: a.sum, rounds: a.rounds } }
fn copy_of(a: Acc) -> Acc { a }

fn main() -> i64 {
    let mut acc = start();
    let mut snapshot = start();
    let mut alias = start();
    for i in 0..10 {
        acc = step(acc, i);
        if i == 3 { snapshot = copy_of(acc); }
        if i == 6 { alias = acc; }
        acc = swapped(swapped(acc));
    }
    println(acc.sum * 1000 + acc.last * 10 + acc.rounds);
    println(snapshot.sum * 1000 + snapshot.last * 10 + snapshot.rounds);
    println(alias.sum * 1000 + alias.last * 10 + alias.rounds);
    0
}
