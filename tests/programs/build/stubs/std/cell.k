//! Stub for std::cell
pub struct Stub;
