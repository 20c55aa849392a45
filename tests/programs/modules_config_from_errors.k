// A config reader over three files: an error enum with From impls for
// ParseIntError and ParseFloatError so `?` converts, `split_once` with
// `ok_or`, a hand-written Default, and `main` ending in an Err that `?`
// gave: its Debug form on stderr and status 1.
mod config;
mod error;

use std::process;
use config::{Config, Level};
use error::ConfigError;

fn check(cfg: &Config) {
    if cfg.workers == 0 {
        eprintln!("no workers");
        process::exit(3);
    }
}

fn main() -> Result<(), ConfigError> {
    let text = "name=demo\nworkers=4\nlevel=debug\nratio=0.75";
    let cfg = config::parse(text)?;
    check(&cfg);
    println!("{} {} {:?} {}", cfg.name, cfg.workers, cfg.level, cfg.ratio);
    let bad = ["workers=x", "level=loud", "ratio=1.5.2", "nokey", "name=", "workers=99999999999"];
    for b in bad.iter() {
        match config::parse(b) {
            Ok(c) => println!("ok {}", c.name),
            Err(e) => println!("{:>12} => {}", b, e),
        }
    }
    let lv = config::level_of("warn").unwrap_or_default();
    println!("{:?} {:?}", lv, config::level_of("zzz").unwrap_or_default());
    let n: u32 = "12".parse().map_err(|e| ConfigError::from(e))?;
    println!("n={}", n);
    let total: Vec<u32> = "1,2,3".split(',').map(|s| s.parse::<u32>().unwrap()).collect();
    println!("{:?}", total);
    if let Level::Debug = cfg.level {
        println!("debugging");
    }
    config::parse("workers=seven")?;
    println!("unreachable");
    Ok(())
}
