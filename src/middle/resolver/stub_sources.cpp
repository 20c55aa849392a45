// Stub sources: the small module files written so that `use` paths into the
// standard library, three known external packages and the package tool's
// API always name a file. The texts are fixed data, written byte for byte
// whatever the parser later makes of them; a few of them it refuses, and a
// `use` of those modules then fails to load.
// Needs: the working directory is where "build/stubs" and "yole" live.
// Guarantees: a stub is written whole to a temporary file beside its target
// and renamed into place, so no reader ever sees half of one and no
// temporary file stays behind; directories are created with their ancestors.
#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "middle/resolver/module_resolver.hpp"
#include "support/file.hpp"
#include "support/text.hpp"

namespace kivo::middle::resolver {

namespace {

namespace fs = std::filesystem;

// One row of a stub table: a module key and the file text written for it. Three tables of these
// rows serve the three creators below. Each creator picks a key from its path segments, looks it
// up with stub_text, falls back to generic_stub when no row matches, and hands the text and a
// target path to write_stub, which returns the path of the file written. The tables are constant
// and no state is kept between calls.
struct StubText {
  // Compared as a whole string, so a key holding "::" matches only if the caller has built that
  // same joined form.
  std::string_view key;
  // A view of a string literal, which lives as long as the program, so it can be handed around
  // without a copy. It must never point at a temporary.
  std::string_view text;
};

// Chosen by the last segment of the module path.
const StubText kStdStubs[] = {
    {"fs", R"stub(//! Stub for std::fs — Filesystem
extern fn fs_read_to_string(path: i64) -> i64;
extern fn fs_write(path: i64, data: i64, len: i64) -> i64;
extern fn fs_create_dir(path: i64) -> i64;
extern fn fs_create_dir_all(path: i64) -> i64;
extern fn fs_remove_file(path: i64) -> i64;
extern fn fs_remove_dir(path: i64) -> i64;
extern fn fs_rename(from: i64, to: i64) -> i64;
extern fn fs_copy(from: i64, to: i64) -> i64;
extern fn fs_exists(path: i64) -> i64;
extern fn fs_is_dir(path: i64) -> i64;
extern fn fs_read_dir(path: i64) -> i64;
extern fn fs_canonicalize(path: i64) -> i64;
)stub"},
    {"net", R"stub(//! Stub for std::net — TCP networking
extern fn tcp_connect(host: i64, port: i64) -> i64;
extern fn tcp_write(stream: i64, data: i64, len: i64) -> i64;
extern fn tcp_read(stream: i64, buf: i64, len: i64) -> i64;
extern fn tcp_close(stream: i64);
extern fn tcp_bind(host: i64, port: i64) -> i64;
extern fn tcp_accept(listener: i64) -> i64;
pub struct TcpStream { pub fd: i64; }
pub struct TcpListener { pub fd: i64; }
)stub"},
    {"thread", R"stub(//! Stub for std::thread — Thread spawning
extern fn thread_spawn(func: i64, arg: i64) -> i64;
extern fn thread_join(handle: i64) -> i64;
extern fn thread_sleep_ms(ms: i64);
pub struct JoinHandle { pub inner: i64; }
)stub"},
    {"process", R"stub(//! Stub for std::process — Command execution
extern fn process_command_new(cmd: i64) -> i64;
extern fn process_command_arg(cmd: i64, arg: i64);
extern fn process_command_output(cmd: i64) -> i64;
extern fn process_output_stdout(output: i64) -> i64;
pub struct Command { pub inner: i64; }
)stub"},
    {"time", R"stub(//! Stub for std::time — Duration and Instant
extern fn system_time_now() -> i64;
extern fn duration_from_secs(secs: i64) -> i64;
extern fn duration_from_millis(ms: i64) -> i64;
extern fn duration_as_secs(d: i64) -> i64;
extern fn duration_as_millis(d: i64) -> i64;
extern fn sleep_ms(ms: i64);
pub struct Duration { pub inner: i64; }
)stub"},
    {"atomic", R"stub(//! Stub for std::sync::atomic — Atomic types
extern fn atomic_i64_new(val: i64) -> i64;
extern fn atomic_i64_load(ptr: i64) -> i64;
extern fn atomic_i64_store(ptr: i64, val: i64);
extern fn atomic_i64_swap(ptr: i64, val: i64) -> i64;
extern fn atomic_i64_cas(ptr: i64, current: i64, new: i64) -> i64;
extern fn atomic_i64_fetch_add(ptr: i64, val: i64) -> i64;
extern fn atomic_i64_fetch_sub(ptr: i64, val: i64) -> i64;
extern fn atomic_bool_new(val: i64) -> i64;
extern fn atomic_bool_load(ptr: i64) -> i64;
pub struct AtomicI64 { pub ptr: i64; }
)stub"},
    {"char", R"stub(//! Stub for std::char — Character operations
extern fn char_is_digit(ch: i64) -> i64;
extern fn char_is_alphabetic(ch: i64) -> i64;
extern fn char_is_whitespace(ch: i64) -> i64;
extern fn char_to_lowercase(ch: i64) -> i64;
extern fn char_to_uppercase(ch: i64) -> i64;
extern fn char_from_u32(code: i64) -> i64;
)stub"},
    {"path", R"stub(//! Stub for std::path — Path types
extern fn path_join(path: i64, other: i64) -> i64;
extern fn path_parent(path: i64) -> i64;
extern fn path_file_name(path: i64) -> i64;
extern fn path_extension(path: i64) -> i64;
extern fn path_is_absolute(path: i64) -> i64;
pub struct Path { pub inner: i64; }
pub struct PathBuf { pub inner: i64; }
)stub"},
    {"hash", R"stub(//! Stub for std::hash — Hashing traits
pub trait Hash { fn hash<H: Hasher>(&self, state: &mut H); }
pub trait Hasher { fn write(&mut self, bytes: &[u8]); fn finish(&self) -> u64; }
pub fn hash<T: Hash>(val: &T) -> u64 { 0 }
)stub"},
    {"cmp", R"stub(//! Stub for std::cmp — Comparison traits
pub enum Ordering { Less, Equal, Greater }
pub trait PartialEq<Rhs = Self> { fn eq(&self, other: &Rhs) -> bool; }
pub trait Eq: PartialEq<Self> {}
pub trait PartialOrd<Rhs = Self>: PartialEq<Rhs> { fn partial_cmp(&self, other: &Rhs) -> Option<Ordering>; }
pub trait Ord: Eq + PartialOrd<Self> { fn cmp(&self, other: &Self) -> Ordering; }
)stub"},
    {"iter", R"stub(//! Stub for std::iter — Iterator trait
pub trait Iterator { type Item; fn next(&mut self) -> Option<Self::Item>; }
pub trait IntoIterator { type Item; type IntoIter: Iterator<Item = Self::Item>; fn into_iter(self) -> Self::IntoIter; }
pub trait FromIterator<A> { fn new() -> Self; fn push(&mut self, item: A); }
)stub"},
    {"mem", R"stub(//! Stub for std::mem — Memory operations (compiler intrinsics)
extern fn size_of<T>() -> u64;
extern fn align_of<T>() -> u64;
extern fn offset_of<T>(field: &str) -> u64;
extern fn swap<T>(a: &mut T, b: &mut T);
extern fn replace<T>(dest: &mut T, src: T) -> T;
extern fn drop<T>(val: T);
extern fn needs_drop<T>() -> bool;
)stub"},
    {"ptr", R"stub(//! Stub for std::ptr — Raw pointer operations (compiler intrinsics)
extern fn null<T>() -> *const T;
extern fn read<T>(ptr: *const T) -> T;
extern fn write<T>(ptr: *mut T, val: T);
extern fn copy<T>(dst: *mut T, src: *const T, count: u64);
extern fn copy_nonoverlapping<T>(dst: *mut T, src: *const T, count: u64);
extern fn offset<T>(ptr: *const T, count: i64) -> *const T;
extern fn is_null<T>(ptr: *const T) -> bool;
extern fn drop_in_place<T>(ptr: *mut T);
)stub"},
    {"ffi", R"stub(//! Stub for std::ffi::c_void
// c_void is used for raw pointers to opaque C data

/// Opaque type representing a void pointer in C
pub enum c_void {
    /// Variant 1
    __variant1,
    /// Variant 2
    __variant2,
})stub"},
    {"collections", R"stub(//! Stub for std::collections::HashMap
pub struct HashMap<K, V> {
    // Stub implementation
}

impl<K, V> HashMap<K, V> {
    pub fn new() -> Self {
        HashMap {}
    }

    pub fn insert(&mut self, key: K, value: V) -> Option<V> {
        None
    }

    pub fn get(&self, key: &K) -> Option<&V> {
        None
    }
})stub"},
    {"sync", R"stub(//! Stub for std::sync)stub"},
};

// Chosen by the first segment; "fetchly::blocking" when the second is
// "blocking".
const StubText kExternalStubs[] = {
    {"fetchly::blocking", R"stub(//! Stub for fetchly::blocking
pub struct Client {}

impl Client {
    pub fn new() -> Self {
        Client {}
    }
})stub"},
    {"fetchly", R"stub(//! Stub for fetchly::blocking::Client
pub struct Client {}

impl Client {
    pub fn new() -> Self {
        Client {}
    }
})stub"},
    {"marso_json", R"stub(//! Stub for marso_json
pub fn to_string<T>(_value: &T) -> Result<String, ()> {
    Ok("{}".to_string())
}

pub fn from_str<T>(_s: &str) -> Result<T, ()> {
    Err(())
})stub"},
    {"marso", R"stub(//! Stub for marso
// Traits are not fully supported in Kivo, using empty concepts as stubs
pub concept Deserialize {}
pub concept Serialize {})stub"},
};

// Chosen by the last segment of the module path.
const StubText kYoleStubs[] = {
    {"manifest", R"stub(//! Stub for yole::manifest::Manifest
pub struct Manifest {
    package: Package,
    dependencies: Vec<Dependency>,
}

pub struct Dependency {
    name: String,
    version: String,
}

impl Manifest {
    pub fn new(package: Package) -> Self {
        Manifest {
            package,
            dependencies: Vec::new(),
        }
    }

    pub fn add_dependency(&mut self, name: &str, version: &str) {
        self.dependencies.push(Dependency {
            name: name.to_string(),
            version: version.to_string(),
        });
    }
})stub"},
    {"registry", R"stub(//! Stub for yole::registry::Registry
pub struct Registry {}

impl Registry {
    pub fn new() -> Self {
        Registry {}
    }

    pub fn publish(&self, _package: &Package) -> Result<(), String> {
        Ok(())
    }
})stub"},
    {"package", R"stub(//! Stub for yole::package::Package
pub struct Package {
    name: String,
    version: String,
}

impl Package {
    pub fn new(name: &str) -> Self {
        Package {
            name: name.to_string(),
            version: "0.1.0".to_string(),
        }
    }

    pub fn name(&self) -> &str {
        &self.name
    }

    pub fn version(&self) -> &str {
        &self.version
    }
})stub"},
};

// The text for a module nothing above names.
std::string generic_stub(std::string_view module_name) {
  // Only this text goes through the formatter. The fixed texts are full of braces and are written
  // as they stand, so they must not be used as format strings. For "std::env" the result is a line
  // naming std::env, then one empty struct.
  return fmt::format("//! Stub for {}\npub struct Stub;\n", module_name);
}

// Taking the table by reference to an array lets the compiler deduce N, so one lookup serves
// tables of different lengths and a new row needs no count to be updated.
template <size_t N>
std::optional<std::string_view> stub_text(const StubText (&table)[N], std::string_view key) {
  // A linear search in which the first equal key wins. Since whole keys are compared, "fetchly"
  // and "fetchly::blocking" cannot shadow each other, whatever their order.
  for (const StubText& stub : table)
    if (stub.key == key) return stub.text;
  // No match is an ordinary outcome, not an error: the creators answer it with the generic text.
  return std::nullopt;
}

// `base` with the first `count` segments appended, one component each.
fs::path below(fs::path base, const Segments& segments, size_t count) {
  // The second test clamps count to the segments there are. With base "yole", segments {"a", "b",
  // "c"} and count 2 the result is yole/a/b; with count 9 it is yole/a/b/c.
  for (size_t i = 0; i < count && i < segments.size(); ++i) base /= segments[i];
  // With a count of 0 or no segments the base comes back unchanged, so the target file is then
  // named after the base directory itself.
  return base;
}

// The first `count` segments as a "::" path, for the generic text. It clamps count as `below`
// does, so the name in the text and the file's location cover the same segments: {"a", "b", "c"}
// with count 2 gives "a::b".
std::string joined(const Segments& segments, size_t count) {
  // Without the min, a count beyond the size would form an iterator past the end, which is
  // undefined behaviour. The cast is there because iterator offsets are signed.
  Segments head(segments.begin(), segments.begin() + static_cast<std::ptrdiff_t>(std::min(count, segments.size())));
  return support::join(head, "::");
}

// Creates `dir` and its missing ancestors (0777 less the umask); an existing
// directory is fine. The failure is the system's text.
support::Status make_directories(const fs::path& dir) {
  // The parent of a bare file name is an empty path, meaning the working directory. There is
  // nothing to create then, and the library call could report an error for an empty path.
  if (dir.empty()) return support::ok_status();
  std::error_code ec;
  // The overload with an error code reports system failures through ec instead of throwing, which
  // keeps them in the Status channel. Its bool result is ignored because false also means that the
  // directory already existed.
  fs::create_directories(dir, ec);
  if (ec) return support::fail(support::os_error(ec.value()));
  return support::ok_status();
}

// Creates the stub's directory, then writes `text` to `file` with the
// extension "k"; each step's failure is prefixed with its own message.
support::Result<fs::path> write_stub(fs::path file, std::string_view text, std::string_view dir_failure,
                                     std::string_view write_failure) {
  // The directory has to exist first, since the temporary file is made beside the target.
  // Directories made here stay even if the write then fails.
  if (auto made = make_directories(file.parent_path()); !made)
    return support::fail(fmt::format("{}: {}", dir_failure, made.error()));
  // Done before the write, so that the path written and the path returned are the same one.
  file = with_k_extension(std::move(file));
  // There is no test for an existing file, so each call writes the stub again and replaces what
  // was at the target, including edits made by hand.
  if (auto written = support::write_file_atomically(file, text); !written)
    return support::fail(fmt::format("{}: {}", write_failure, written.error()));
  return file;
}

}  // namespace

// Writes the stub for a whole module path: all segments place the file under build/stubs, while
// the last one alone selects the text. The segments {"std", "sync", "atomic"} give a file for
// build/stubs/std/sync/atomic with the "atomic" text.
support::Result<fs::path> create_std_stub(const Segments& module_path) {
  fs::path file = below("build/stubs", module_path, module_path.size());
  // Only the last segment chooses: std::sync::atomic and std::foo::atomic
  // get the same text.
  std::string text;
  // The empty test must come first, because back() on an empty vector is undefined. An empty path
  // takes the generic text with an empty name.
  if (auto fixed = module_path.empty() ? std::nullopt : stub_text(kStdStubs, module_path.back())) text = *fixed;
  else text = generic_stub(joined(module_path, module_path.size()));
  // The text is passed as a view of the local string, which outlives the call.
  return write_stub(std::move(file), text, "Failed to create stub directory", "Failed to write stub file");
}

// Here the text and the location are chosen separately: the leading segments select the text,
// whatever count is, and the first `count` segments place the file. With {"fetchly", "blocking",
// "Client"} and count 1, the "fetchly::blocking" text goes to the file for
// build/stubs/external/fetchly.
support::Result<fs::path> ModuleResolver::create_external_stub(const Segments& segments, size_t count) {
  const fs::path base = "build/stubs/external";
  // Made ahead of write_stub, which would create it as an ancestor anyway for a non-empty path, so
  // that a failure at the base has its own message.
  if (auto made = make_directories(base); !made)
    return support::fail(fmt::format("Failed to create external stub base directory: {}", made.error()));
  std::string key = segments.empty() ? std::string() : segments[0];
  // The size test guards the read of segments[1]. Any other second segment leaves the key as
  // "fetchly".
  if (key == "fetchly" && segments.size() >= 2 && segments[1] == "blocking") key = "fetchly::blocking";
  std::string text;
  if (auto fixed = stub_text(kExternalStubs, key)) text = *fixed;
  else text = generic_stub(joined(segments, count));
  return write_stub(below(base, segments, count), text, "Failed to create external stub directory",
                    "Failed to write external stub file");
}

// Unlike create_std_stub, the key is the last of the first `count` segments, so trailing segments
// have no say. With {"manifest", "Manifest"} and count 1, the key is "manifest" and the file is
// the one for yole/manifest.
support::Result<fs::path> ModuleResolver::create_yole_package_stub(const Segments& segments, size_t count) {
  std::string text;
  // Guards the index count - 1 below: a count of 0 would wrap round to a huge unsigned value, and
  // a count above the size would read past the end. Both cases take the generic text, whose name
  // is clamped by `joined`.
  const bool named = count >= 1 && count <= segments.size();
  if (auto fixed = named ? stub_text(kYoleStubs, segments[count - 1]) : std::nullopt) text = *fixed;
  else text = generic_stub(joined(segments, count));
  return write_stub(below("yole", segments, count), text, "Failed to create yole stub directory",
                    "Failed to write yole stub file");
}

}  // namespace kivo::middle::resolver
