// Path arithmetic on text: parent, file name, extension, join. Needs nothing
// of the file system except path_absolute; guarantees that every result is cut
// from the (leniently decoded) argument by its components, so trailing
// separators and "." components never change the answer.
//
// Components: the text split at "/"; empty and "." parts are dropped except a
// "." at the very start; ".." stays; a leading "/" is the root component.
#include <string>
#include <vector>

#include "runtime/host.hpp"

namespace kivo::runtime::path {

namespace {

enum class Kind { Root, CurDir, ParentDir, Normal };

struct Component {
  Kind kind;
  size_t start, end;  // byte range in the path text
};

std::vector<Component> components(std::string_view p) {
  std::vector<Component> out;
  size_t i = 0;
  if (p.starts_with('/')) {
    out.push_back({Kind::Root, 0, 1});
    i = 1;
  } else if (p == "." || p.starts_with("./")) {
    out.push_back({Kind::CurDir, 0, 1});
    i = 1;
  }
  while (i < p.size()) {
    if (p[i] == '/') {
      ++i;
      continue;
    }
    size_t end = p.find('/', i);
    if (end == std::string_view::npos) end = p.size();
    std::string_view part = p.substr(i, end - i);
    if (part == "..") {
      out.push_back({Kind::ParentDir, i, end});
    } else if (part != ".") {
      out.push_back({Kind::Normal, i, end});
    }
    i = end;
  }
  return out;
}

// The last component when it is a normal name.
std::optional<Component> file_name_of(std::string_view p) {
  std::vector<Component> parts = components(p);
  if (parts.empty() || parts.back().kind != Kind::Normal) return std::nullopt;
  return parts.back();
}

// Offset of the dot that starts the extension of `name`, nullopt when it has
// none ('.profile' has none: a leading dot belongs to the name).
std::optional<size_t> extension_dot(std::string_view name) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return dot;
}

std::string text_of(const char* p) { return utf8_lossy(host_bytes(p)); }

}  // namespace

extern "C" {

const char* path_as_str(const char* p) noexcept { return p; }

char* path_parent(const char* p) noexcept {
  return no_throw([&]() -> char* {
    std::string text = text_of(p);
    std::vector<Component> parts = components(text);
    if (parts.empty() || parts.back().kind == Kind::Root) return nullptr;
    // Up to the end of the previous component: the separators and "." parts
    // in between fall away.
    size_t end = parts.size() >= 2 ? parts[parts.size() - 2].end : 0;
    return new_host_string(std::string_view(text).substr(0, end));
  });
}

char* path_file_name(const char* p) noexcept {
  return no_throw([&]() -> char* {
    std::string text = text_of(p);
    auto name = file_name_of(text);
    if (!name) return nullptr;
    return new_host_string(std::string_view(text).substr(name->start, name->end - name->start));
  });
}

char* path_extension(const char* p) noexcept {
  return no_throw([&]() -> char* {
    std::string text = text_of(p);
    auto name = file_name_of(text);
    if (!name) return nullptr;
    std::string_view file = std::string_view(text).substr(name->start, name->end - name->start);
    auto dot = extension_dot(file);
    return dot ? new_host_string(file.substr(*dot + 1)) : nullptr;
  });
}

int64_t path_has_extension(const char* p, const char* ext) noexcept {
  return no_throw([&]() -> int64_t {
    std::string text = text_of(p);
    auto name = file_name_of(text);
    if (!name) return 0;
    std::string_view file = std::string_view(text).substr(name->start, name->end - name->start);
    auto dot = extension_dot(file);
    return dot && file.substr(*dot + 1) == host_bytes(ext) ? 1 : 0;
  });
}

char* path_set_extension(const char* p, const char* ext) noexcept {
  return no_throw([&]() -> char* {
    std::string text = text_of(p), extension = text_of(ext);
    // An extension with a separator would change which directory the path
    // names, not its extension.
    if (extension.find('/') != std::string::npos) return nullptr;
    auto name = file_name_of(text);
    if (!name) return new_host_string(text);
    std::string_view file = std::string_view(text).substr(name->start, name->end - name->start);
    size_t stem_end = name->start + extension_dot(file).value_or(file.size());
    std::string out = text.substr(0, stem_end);
    if (!extension.empty()) out += '.' + extension;
    return new_host_string(out);
  });
}

char* path_join(const char* base, const char* other) noexcept {
  return no_throw([&] {
    std::string left = text_of(base), right = text_of(other);
    if (right.starts_with('/')) return new_host_string(right);
    if (!left.empty() && !left.ends_with('/')) left += '/';
    return new_host_string(left + right);
  });
}

int64_t path_is_absolute(const char* p) noexcept { return host_bytes(p).starts_with('/') ? 1 : 0; }

char* path_absolute(const char* p) noexcept {
  return no_throw([&]() -> char* {
    auto text = fs::canonical_path(p);
    return text ? new_host_string(*text) : nullptr;
  });
}

}  // extern "C"

}  // namespace kivo::runtime::path
