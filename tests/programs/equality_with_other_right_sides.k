// A derived `PartialEq` beside `impl PartialEq<i64>` (or `<&str>`): `==`
// between two values of the type compares their fields, and `==` with the
// other right side runs the hand-written `eq`.
#[derive(Debug, Clone, Copy, PartialEq)]
struct Money {
    cents: i64,
}

impl PartialEq<i64> for Money {
    fn eq(&self, other: &i64) -> bool {
        self.cents == *other
    }
}

#[derive(Debug, Clone, PartialEq)]
struct Tag {
    name: String,
    weight: u8,
}

impl PartialEq<&str> for Tag {
    fn eq(&self, other: &&str) -> bool {
        self.name == *other
    }
}

fn main() {
    let a = Money { cents: 500 };
    let b = Money { cents: 500 };
    let c = Money { cents: 7 };
    let cases = [(a == 500, true), (a == b, true), (a == c, false), (a != c, true), (c != 7, false)];
    for (k, (got, want)) in cases.iter().enumerate() {
        println!("money case {}: {} (want {})", k, got, want);
    }
    let prices = vec![a, c, b];
    println!("{}", prices.iter().filter(|&&p| p == 500).count());
    println!("{:?}", prices.iter().position(|p| *p == c));
    let t = Tag { name: "red".to_string(), weight: 2 };
    let u = Tag { name: "red".to_string(), weight: 3 };
    println!("{} {} {} {}", t == "red", t == u, t == t.clone(), u != "blue");
}
