pub mod stats {
    pub fn mean(xs: &[f64]) -> f64 {
        if xs.is_empty() {
            return 0.0;
        }
        xs.iter().sum::<f64>() / xs.len() as f64
    }
    pub fn max(xs: &[f64]) -> f64 {
        xs.iter().cloned().fold(f64::MIN, |a, b| a.max(b))
    }
}

pub fn banner(s: &str) -> String {
    format!("== {} ==", s.to_uppercase())
}
