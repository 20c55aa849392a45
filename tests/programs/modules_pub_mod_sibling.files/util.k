pub mod strs;
