// Borrowed trait objects gathered in array literals, given straight to a
// function taking `&[&dyn Animal]` or kept in a declared array.
trait Animal {
    fn name(&self) -> String;
    fn legs(&self) -> u32;
    fn intro(&self) -> String {
        format!("{} on {} legs", self.name(), self.legs())
    }
}

struct Dog { name: String }
struct Bird { name: String, wings: u32 }

impl Animal for Dog {
    fn name(&self) -> String { self.name.clone() }
    fn legs(&self) -> u32 { 4 }
}

impl Animal for Bird {
    fn name(&self) -> String { format!("{} ({} wings)", self.name, self.wings) }
    fn legs(&self) -> u32 { 2 }
}

fn total_legs(herd: &[&dyn Animal]) -> u32 {
    herd.iter().map(|a| a.legs()).sum()
}

fn roll_call(herd: &[&dyn Animal]) {
    for (i, a) in herd.iter().enumerate() {
        println!("{}. {}", i + 1, a.intro());
    }
}

fn main() {
    let rex = Dog { name: "rex".to_string() };
    let polly = Bird { name: "polly".to_string(), wings: 2 };
    let fido = Dog { name: String::from("fido") };
    println!("legs: {}", total_legs(&[&rex, &polly, &fido]));
    roll_call(&[&polly, &rex]);
    let pair: [&dyn Animal; 2] = [&fido, &polly];
    println!("pair legs: {}", total_legs(&pair));
    let longest = pair.iter().max_by_key(|a| a.name().len()).unwrap();
    println!("longest name: {}", longest.name());
    let all: Vec<&dyn Animal> = vec![&rex, &polly, &fido];
    let dogs = all.iter().filter(|a| a.legs() == 4).count();
    println!("{} dogs of {}", dogs, all.len());
}
