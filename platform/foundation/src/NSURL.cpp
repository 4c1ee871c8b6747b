/*
 * Parses URL text into a scheme, a host, an unescaped path and a packed rest_ field, and builds
 * file URLs from filesystem paths, so that equality compares URLs by meaning rather than by
 * spelling. Parsing lowercases the scheme and host and decodes %XX escapes in the path. It keeps
 * user info, port, and query or fragment verbatim as "userInfo|port|tail". makeFileURL fills the
 * same fields directly with a rest of "||", so a path and the matching file: text compare equal.
 * The make functions return owning references; the capitalised factories autorelease them.
 */
#include <Foundation/NSURL.h>

#include <cctype>
#include <filesystem>
#include <functional>

namespace {

bool isUnreserved(unsigned char c) {
  return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

bool isSubDelimOrPathChar(unsigned char c) {
  switch (c) {
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
    case ':':
    case '@':
    case '/':
      return true;
    default:
      return false;
  }
}

bool isAllowedInURL(unsigned char c) {
  return isUnreserved(c) || isSubDelimOrPathChar(c) || c == '?' || c == '#' || c == '%' ||
         c == '[' || c == ']';
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes %XX escapes; false when an escape is malformed.
bool unescape(std::string_view text, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // An escape needs two more characters, so a "%4" at the end fails rather than reading past the
    // text.
    if (i + 2 >= text.size()) return false;
    const int high = hexValue(text[i + 1]);
    const int low = hexValue(text[i + 2]);
    if (high < 0 || low < 0) return false;
    // For example, "%20" gives high 2 and low 0, and 2*16+0 = 32, which is a space.
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return true;
}

std::string escapePath(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    // A semicolon is escaped even though it is a sub-delimiter. A space, 0x20, becomes "%20" from
    // kHex[2] and kHex[0].
    if (isUnreserved(c) || (isSubDelimOrPathChar(c) && c != ';')) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

bool NSURL::parse(std::string_view text, NSURL& out) {
  if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!isAllowedInURL(c)) return false;
    // Every escape is checked here, before any field of out is written, so the later unescape of
    // the path cannot meet a malformed one.
    if (c == '%' &&
        (i + 2 >= text.size() || hexValue(text[i + 1]) < 0 || hexValue(text[i + 2]) < 0)) {
      return false;
    }
  }
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  // Starts at 1 because the first character was already required to be a letter.
  for (std::size_t i = 1; i < colon; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  out.scheme_ = lower(text.substr(0, colon));
  std::string_view rest = text.substr(colon + 1);

  std::string_view authority;
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    // The authority runs to the first '/', '?' or '#', or to the end; when none follows, nothing
    // is left for the path.
    const std::size_t end = rest.find_first_of("/?#");
    authority = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
  }
  // The host, without user info and port, compares without case.
  std::string_view host = authority;
  if (const std::size_t at = host.rfind('@'); at != std::string_view::npos) {
    host.remove_prefix(at + 1);
  }
  std::string_view port;
  // A colon followed by ']' lies inside a bracketed IPv6 host. So "[::1]:80" gives the port ":80",
  // while "[::1]" gives none. The port keeps its colon.
  if (const std::size_t portColon = host.rfind(':');
      portColon != std::string_view::npos && host.find(']', portColon) == std::string_view::npos) {
    port = host.substr(portColon);
    host = host.substr(0, portColon);
  }
  out.host_ = lower(host);

  const std::size_t pathEnd = rest.find_first_of("?#");
  if (!unescape(rest.substr(0, pathEnd), out.path_)) return false;
  std::string_view tail =
      pathEnd == std::string_view::npos ? std::string_view{} : rest.substr(pathEnd);
  // This is whatever precedes the host and port, including the '@'. For "user@host:8081", 14
  // characters minus 4 and 5 leaves "user@".
  std::string userInfo(authority.substr(0, authority.size() - host.size() - port.size()));
  // The separators keep user info, port and tail from running together, so different splits never
  // compare equal.
  out.rest_ = userInfo + "|" + std::string(port) + "|" + std::string(tail);
  out.absolute_ = std::string(text);
  return true;
}

StrongRef<NSURL> NSURL::makeFileURL(std::string_view path) {
  std::filesystem::path absolute(path);
  // A relative path is anchored at the current directory, so the stored path is absolute.
  if (absolute.is_relative()) {
    std::error_code error;
    absolute = std::filesystem::current_path(error) / absolute;
  }
  auto url = makeRef<NSURL>();
  url->scheme_ = "file";
  url->path_ = absolute.string();
  url->absolute_ = "file://" + escapePath(url->path_);
  url->rest_ = "||";
  return url;
}

NSURL* NSURL::fileURLWithPath(std::string_view path) {
  return makeFileURL(path).autorelease();
}

StrongRef<NSURL> NSURL::makeWithString(std::string_view text) {
  auto url = makeRef<NSURL>();
  // When parsing fails, the partly filled object is dropped and the caller gets null.
  if (!parse(text, *url)) return nullptr;
  return url;
}

NSURL* NSURL::URLWithString(std::string_view text) {
  return makeWithString(text).autorelease();
}

bool NSURL::isEqual(const NSObject* other) const noexcept {
  const auto* url = dynamic_cast<const NSURL*>(other);
  return url != nullptr && url->scheme_ == scheme_ && url->host_ == host_ && url->path_ == path_ &&
         url->rest_ == rest_;
}

// rest_ is left out. Equal URLs still hash equal, because every hashed field is also compared by
// isEqual.
std::size_t NSURL::hash() const noexcept {
  return std::hash<std::string>{}(scheme_) ^ (std::hash<std::string>{}(host_) << 1) ^
         (std::hash<std::string>{}(path_) << 2);
}

NS_DEFINE_ABSTRACT_CLASS(NSURL, NSObject)
