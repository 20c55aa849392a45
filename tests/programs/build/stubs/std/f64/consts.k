//! Stub for std::f64::consts
pub struct Stub;
