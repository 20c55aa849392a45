// Derived PartialOrd of structs and tuples holding floats: a NaN field makes
// partial_cmp None and every comparison false, as for the float alone;
// ordered values still sort and pick by partial_cmp.
#[derive(Debug, Clone, Copy, PartialEq, PartialOrd)]
struct Reading { sensor: u32, value: f64 }
fn main() {
    println!("{:?} {:?}", Reading { sensor: 1, value: 1.0 }.partial_cmp(&Reading { sensor: 1, value: f64::NAN }), 1.0f64.partial_cmp(&f64::NAN));
    println!("{} {} {} {}", Reading { sensor: 1, value: f64::NAN } < Reading { sensor: 1, value: 0.0 }, Reading { sensor: 1, value: f64::NAN } <= Reading { sensor: 1, value: 0.0 }, Reading { sensor: 1, value: f64::NAN } > Reading { sensor: 1, value: 0.0 }, Reading { sensor: 1, value: f64::NAN } >= Reading { sensor: 1, value: 0.0 });
    let n = f64::NAN;
    let mut v = vec![3.5, -1.0, 2.25];
    v.sort_by(|a, b| a.partial_cmp(b).unwrap());
    println!("{:?}", v);
    let m = v.iter().cloned().fold(f64::MIN, |a, b| a.max(b));
    println!("{}", m);
    println!("{:?} {:?}", 1.0f64.total_cmp(&2.0), 2.0f64.partial_cmp(&2.0));
    let rs = vec![Reading { sensor: 1, value: 0.5 }, Reading { sensor: 1, value: 0.25 }, Reading { sensor: 0, value: 9.0 }];
    let hi = rs.iter().max_by(|a, b| a.partial_cmp(b).unwrap()).unwrap();
    println!("{:?}", hi);
    let mut sorted = rs.clone();
    sorted.sort_by(|a, b| a.partial_cmp(b).unwrap());
    println!("{:?}", sorted);
    println!("{} {}", rs[0] > rs[1], rs[0] >= Reading { sensor: 1, value: n });
    println!("{}", Reading { sensor: 2, value: n } > rs[0]);
    println!("{:?}", (1.0, n).partial_cmp(&(1.0, 2.0)));
    println!("{:?}", (0.5, n).partial_cmp(&(1.0, 2.0)));
}
