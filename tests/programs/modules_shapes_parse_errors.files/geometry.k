pub mod shapes {
    use std::fmt;

    #[derive(Debug, Clone, PartialEq)]
    pub enum Shape {
        Circle { r: f64 },
        Rect(f64, f64),
        Square(f64),
    }

    impl fmt::Display for Shape {
        fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
            match self {
                Shape::Circle { r } => write!(f, "circle(r={})", r),
                Shape::Rect(w, h) => write!(f, "rect({}x{})", w, h),
                Shape::Square(s) => write!(f, "square({})", s),
            }
        }
    }

    pub fn count_kinds(all: &[Shape]) -> String {
        use Shape::*;
        let mut c = 0;
        let mut r = 0;
        let mut s = 0;
        for sh in all {
            match sh {
                Circle { .. } => c += 1,
                Rect(..) => r += 1,
                Square(_) => s += 1,
            }
        }
        format!("c={} r={} s={}", c, r, s)
    }
}

mod area;

pub const UNIT: &str = "m2";

pub fn area_total(all: &[shapes::Shape]) -> f64 {
    all.iter().map(|s| s.area()).sum()
}
