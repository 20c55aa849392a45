//! Stub for std::string
pub struct Stub;
