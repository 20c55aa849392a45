pub type Meters = f64;
pub type Label = String;
pub const HALF: Meters = 0.5;
#[derive(Debug)]
pub struct Reading { pub at: u32, pub value: Meters }
#[derive(Debug)]
pub struct Pt { pub x: Meters, pub y: Meters }
impl Pt { pub fn new(x: Meters, y: Meters) -> Pt { Pt { x, y } } }
pub fn describe(m: Meters) -> Label { format!("{:.1} m", m) }
