// `#[derive(Default)]` on an enum gives the unit variant marked `#[default]`,
// also as the default of a field in a struct that derives it.
#[derive(Debug, Clone, Copy, PartialEq, Default)]
enum Level {
    Quiet,
    #[default]
    Normal,
    Verbose,
}

#[derive(Debug, Clone, PartialEq, Default)]
enum Output {
    File(String),
    Socket { port: u16 },
    #[default]
    Stdout,
}

#[derive(Debug, Default)]
struct Settings {
    level: Level,
    output: Output,
    retries: u32,
    name: String,
}

impl Settings {
    fn apply(mut self, flag: &str) -> Settings {
        match flag {
            "-q" => self.level = Level::Quiet,
            "-v" => self.level = Level::Verbose,
            f if f.starts_with("--file=") => self.output = Output::File(f[7..].to_string()),
            f if f.starts_with("--port=") => {
                self.output = Output::Socket { port: f[7..].parse::<u16>().unwrap_or(0) }
            }
            "--retry" => self.retries += 1,
            other => self.name = other.to_string(),
        }
        self
    }
}

fn main() {
    let level: Level = Default::default();
    println!("{:?} {}", level, level == Level::Normal);
    println!("{:?}", Output::default());
    let plain = Settings::default();
    println!("{:?}", plain);
    let runs = [vec!["-v", "--file=out.txt", "job"], vec!["--port=8080", "-q", "--retry", "--retry"], vec![]];
    for flags in runs.iter() {
        let s = flags.iter().fold(Settings::default(), |s, f| s.apply(f));
        let target = match &s.output {
            Output::Stdout => "stdout".to_string(),
            Output::File(path) => format!("file {}", path),
            Output::Socket { port } => format!("port {}", port),
        };
        println!("{:?} -> {} retries={} name={:?} default_output={}", s.level, target, s.retries, s.name,
                 s.output == Output::default());
    }
    println!("{:#?}", Settings { retries: 2, ..Default::default() });
}
