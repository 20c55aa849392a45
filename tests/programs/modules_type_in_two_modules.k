// Two modules that each declare a `Config`: kivo keeps one namespace of
// types, so the compile stops rather than let one stand for the other.
mod client {
    pub struct Config {
        pub retries: i64,
    }
}

mod server {
    pub struct Config {
        pub port: i64,
    }
}

fn main() {
    let c = client::Config { retries: 3 };
    let s = server::Config { port: 80 };
    println!("{} {}", c.retries, s.port);
}
