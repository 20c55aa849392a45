use std::collections::HashMap;

#[derive(Debug, PartialEq)]
enum E { A, B(i32), C { x: i32 } }
fn f(k: i32) -> Result<u64, E> { if k == 0 { Ok(5) } else if k == 1 { Err(E::A) } else { Err(E::B(k)) } }
fn main() {
    println!("{}", f(1) == Err(E::A));
    println!("{}", f(2) == Err(E::B(2)));
    println!("{}", f(2) == Err(E::B(3)));
    println!("{}", f(0) == Ok(5));
    let r = f(1);
    println!("{}", r == Err(E::A));
    println!("{}", E::C { x: 1 } == E::C { x: 1 });
    let o: Option<E> = Some(E::B(4));
    println!("{}", o == Some(E::B(4)));
    println!("{}", Some(3) == Some(3));
    println!("{}", Some("ab".to_string()) == Some("ab".to_string()));
    let v = vec![Some(1), None];
    println!("{}", v[1] == None);
    println!("{} {}", f(1) != Err(E::B(1)), Some(2) != None);
    borrowed_from_a_map();
}

struct Account { balance: u64, frozen: bool }

// A struct reached through get_mut is the map's own: writes through the
// option, through unwrap and through a variable holding either land there.
fn borrowed_from_a_map() {
    let mut m: HashMap<i32, Account> = std::collections::HashMap::new();
    m.insert(1, Account { balance: 7, frozen: false });
    let h = m.get_mut(&1);
    let k = h.unwrap();
    k.balance += 1;
    if let Some(a) = m.get_mut(&1) { a.frozen = true; }
    m.get_mut(&1).unwrap().balance *= 10;
    println!("{} {} {}", m[&1].balance, m[&1].frozen, m.get(&2).is_none());
}
