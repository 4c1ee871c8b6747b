/*
 * Holds the updater's file helpers. It reads small files with a size cap. It writes files and
 * folder trees durably, meaning data is synced and then the folder holding it is synced. It
 * replaces a file atomically through a temporary file and a rename, and it hashes a file with
 * SHA-256 through GLib. Path helpers ask the kernel for canonical names and check that a relative
 * path stays inside its folder. Fd closes descriptors on every exit, and system-call failures
 * become NSGenericException carrying strerror's text.
 */
#include "Files.h"

#include <Foundation/NSException.h>

#include <fcntl.h>
#include <glib.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace codepush {

namespace {

// Buffer size for readChunks, which copyFileDurably and sha256OfFile use.
constexpr std::size_t kChunk = 64 * 1024;

// Takes the error code as an argument, so callers capture errno before building strings can
// overwrite it.
[[noreturn]] void raiseErrno(const std::string& what, const fs::path& path, int error) {
  NSException::raise(NSGenericException,
                     "cannot " + what + " " + path.string() + ": " + std::strerror(error));
}

// Closes on every way out; close() is checked separately where it matters.
class Fd {
 public:
  explicit Fd(int fd) noexcept : fd_(fd) {}
  // This close is unchecked; syncAndClose calls release() first so the one close that matters is
  // checked.
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const noexcept { return fd_; }
  int release() noexcept { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// write may take fewer bytes than asked. For 100 bytes answered with 60, the loop writes the
// remaining 40. EINTR retries, and any other error raises.
void writeAll(int fd, const char* data, std::size_t size, const fs::path& path) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      raiseErrno("write", path, errno);
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

void syncAndClose(Fd& fd, const fs::path& path) {
  // fsync before close, so the contents are on disk before a caller renames or records the file.
  if (::fsync(fd.get()) != 0) raiseErrno("sync", path, errno);
  if (::close(fd.release()) != 0) raiseErrno("close", path, errno);
}

// Without O_NONBLOCK a FIFO planted in place of a file would hang the open.
int openForReading(const fs::path& file, int extraFlags) {
  return ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | extraFlags);
}

// Raises unless fd is a regular file; answers its size.
std::size_t requireRegularFile(int fd, const fs::path& file, struct stat* status = nullptr) {
  struct stat info {};
  // Checked on the open descriptor rather than the path, so the type seen is that of the file
  // actually read.
  if (::fstat(fd, &info) != 0) raiseErrno("read", file, errno);
  if (!S_ISREG(info.st_mode)) {
    NSException::raise(NSGenericException, file.string() + " is not a regular file");
  }
  if (status != nullptr) *status = info;
  // A snapshot size only; readSmallFile checks again while reading.
  return static_cast<std::size_t>(info.st_size);
}

// Hands the rest of fd to consume, a chunk at a time.
template <class Consume>
void readChunks(int fd, const fs::path& file, Consume&& consume) {
  std::vector<char> buffer(kChunk);
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      raiseErrno("read", file, errno);
    }
    // Zero bytes means end of file.
    if (got == 0) return;
    consume(buffer.data(), static_cast<std::size_t>(got));
  }
}

void copyFileDurably(const fs::path& from, const fs::path& to) {
  // O_NOFOLLOW makes the open fail when the entry is a symlink, even if it was swapped in after
  // listing.
  Fd in(openForReading(from, O_NOFOLLOW));
  if (in.get() < 0) raiseErrno("read", from, errno);
  requireRegularFile(in.get(), from);
  // O_EXCL fails when the target exists, so a copy never writes into a file already there.
  Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (out.get() < 0) raiseErrno("create", to, errno);
  readChunks(in.get(), from,
             [&](const char* data, std::size_t size) { writeAll(out.get(), data, size, to); });
  syncAndClose(out, to);
}

}  // namespace

// Answers nullopt only when the file does not exist. Every other failure raises. info receives the
// fstat result of the file read.
std::optional<std::string> readSmallFile(const fs::path& file, std::size_t limit,
                                         struct stat* info) {
  Fd fd(openForReading(file, 0));
  if (fd.get() < 0) {
    if (errno == ENOENT) return std::nullopt;
    raiseErrno("read", file, errno);
  }
  // Refused before reading: a 100 KiB file against a 64 KiB limit raises at once.
  if (requireRegularFile(fd.get(), file, info) > limit) {
    NSException::raise(NSGenericException,
                       file.string() + " is larger than " + std::to_string(limit) + " bytes");
  }
  std::string text;
  // On the stack: bundleURL() reads the record on every call.
  char buffer[8 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      raiseErrno("read", file, errno);
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    // The file may have grown since fstat.
    if (text.size() > limit) {
      NSException::raise(NSGenericException,
                         file.string() + " is larger than " + std::to_string(limit) + " bytes");
    }
  }
  return text;
}

void syncFolder(const fs::path& folder) {
  Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) raiseErrno("open folder", folder, errno);
  if (::fsync(fd.get()) != 0) raiseErrno("sync folder", folder, errno);
}

// Creates parents first. For a/b/c with only a present, it makes b and syncs a, then makes c and
// syncs b.
void createFoldersDurably(const fs::path& folder) {
  std::error_code error;
  if (fs::is_directory(folder, error)) return;
  // For "/" there is no relative part, so the recursion stops. A one-part relative name has an
  // empty parent, and "." is synced instead.
  const fs::path parent = folder.has_relative_path() ? folder.parent_path() : fs::path();
  if (!parent.empty() && parent != folder) createFoldersDurably(parent);
  if (::mkdir(folder.c_str(), 0755) != 0 && !(errno == EEXIST && fs::is_directory(folder, error))) {
    raiseErrno("create", folder, errno);
  }
  // Also when another process made it meanwhile: its sync may not have happened yet.
  syncFolder(parent.empty() ? fs::path(".") : parent);
}

void writeFileAtomically(const fs::path& file, const std::string& contents) {
  const fs::path folder = file.parent_path();
  // The temporary sits in the same folder, so the rename stays on one file system. Its
  // ".<name>.tmp-" prefix is what pruneStore removes after a cut-short write.
  std::string pattern = (folder / ("." + file.filename().string() + ".tmp-XXXXXX")).string();
  Fd fd(::mkostemp(pattern.data(), O_CLOEXEC));
  if (fd.get() < 0) raiseErrno("create a temporary file in", folder, errno);
  const fs::path temporary = pattern;
  try {
    writeAll(fd.get(), contents.data(), contents.size(), temporary);
    syncAndClose(fd, temporary);
    // Renamed only after the sync, so the target's name never shows partly written contents.
    if (::rename(temporary.c_str(), file.c_str()) != 0) raiseErrno("replace", file, errno);
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
  // Syncing the folder makes the rename itself durable.
  syncFolder(folder);
}

fs::path makeTemporaryFolder(const fs::path& parent, const std::string& prefix) {
  std::string pattern = (parent / (prefix + "XXXXXX")).string();
  // mkdtemp replaces the XXXXXX in place, so pattern becomes the created folder's name.
  if (::mkdtemp(pattern.data()) == nullptr) {
    raiseErrno("create a temporary folder in", parent, errno);
  }
  return pattern;
}

// Each folder is synced after all its entries are copied. mkdir fails if a target already exists,
// so `to` is expected to start empty.
void copyTreeDurably(const fs::path& from, const fs::path& to) {
  std::error_code error;
  fs::directory_iterator it(from, error);
  if (error) raiseErrno("list", from, error.value());
  for (const fs::directory_entry& entry : it) {
    const fs::path target = to / entry.path().filename();
    // symlink_status does not follow links, so a symlink reaches the else branch. That branch
    // raises NSInvalidArgumentException, which install reports as a refusal.
    const fs::file_status status = entry.symlink_status(error);
    if (error) raiseErrno("inspect", entry.path(), error.value());
    if (fs::is_directory(status)) {
      if (::mkdir(target.c_str(), 0755) != 0) raiseErrno("create", target, errno);
      copyTreeDurably(entry.path(), target);
    } else if (fs::is_regular_file(status)) {
      copyFileDurably(entry.path(), target);
    } else {
      NSException::raise(
          NSInvalidArgumentException,
          entry.path().string() +
              " is neither a regular file nor a folder (symlinks are not installed)");
    }
  }
  syncFolder(to);
}

std::string sha256OfFile(const fs::path& file) {
  Fd fd(openForReading(file, 0));
  if (fd.get() < 0) raiseErrno("read", file, errno);
  requireRegularFile(fd.get(), file);
  // GLib's digest: JavaScriptCore has it loaded already, so hashing adds no
  // library to every launch the way libcrypto did.
  std::unique_ptr<GChecksum, decltype(&g_checksum_free)> checksum(g_checksum_new(G_CHECKSUM_SHA256),
                                                                  &g_checksum_free);
  // g_checksum_new may answer null; then no digest is attempted.
  if (!checksum) NSException::raise(NSGenericException, "cannot start a SHA-256 digest");
  readChunks(fd.get(), file, [&](const char* data, std::size_t size) {
    g_checksum_update(checksum.get(), reinterpret_cast<const guchar*>(data),
                      static_cast<gssize>(size));
  });
  // Lower-case hex.
  return g_checksum_get_string(checksum.get());
}

namespace {

// The path the kernel reached an open file by, or nullopt (no /proc, say).
std::optional<std::string> kernelPath(int fd) {
  char target[PATH_MAX];
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t length = ::readlink(self.c_str(), target, sizeof target);
  // readlink does not terminate the name, and a result filling the buffer may be cut short. A
  // target not starting with '/' is not a file-system path.
  if (length > 0 && static_cast<std::size_t>(length) < sizeof target && target[0] == '/') {
    return std::string(target, static_cast<std::size_t>(length));
  }
  return std::nullopt;
}

}  // namespace

// weakly_canonical, but for a path that exists it asks the kernel, which
// resolved it while opening: three system calls where the library walks it
// with one per component.
fs::path canonicalPath(const fs::path& path, std::error_code& error) {
  // A NUL would cut the name the kernel sees short.
  if (path.native().find('\0') != std::string::npos) return fs::weakly_canonical(path, error);
  // O_PATH needs no read permission, and the kernel follows symlinks while opening, so the name it
  // reports is resolved. A missing path falls back to weakly_canonical.
  Fd fd(::open(path.c_str(), O_PATH | O_CLOEXEC));
  if (fd.get() >= 0) {
    // Anything unexpected takes the library's way.
    if (auto resolved = kernelPath(fd.get())) {
      // Cleared so the caller sees success even if error held an earlier failure.
      error.clear();
      return fs::path(std::move(*resolved));
    }
  }
  return fs::weakly_canonical(path, error);
}

std::optional<struct stat> statWithoutSymlinks(const fs::path& folder,
                                               const std::string& canonicalFolder,
                                               const std::string& relative) {
  // An absolute name would make openat2 ignore the base folder.
  if (relative.find('\0') != std::string::npos || relative.starts_with("/")) return std::nullopt;
  open_how how{};
  how.flags = O_PATH | O_CLOEXEC;
  // RESOLVE_NO_SYMLINKS fails the open if any component is a symlink, including components of
  // canonicalFolder when the path is joined whole.
  how.resolve = RESOLVE_NO_SYMLINKS;
  // When folder already is its canonical name, the joined path is opened from the working folder.
  // Otherwise folder is opened and must still resolve to canonicalFolder.
  const bool plain = folder.native() == canonicalFolder;
  const Fd base(plain ? -1 : ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!plain && (base.get() < 0 || kernelPath(base.get()) != canonicalFolder)) return std::nullopt;
  const std::string path = plain ? canonicalFolder + "/" + relative : relative;
  // Kernels before 5.6, or a filter that forbids openat2, answer nothing here.
  Fd fd(static_cast<int>(
      ::syscall(SYS_openat2, plain ? AT_FDCWD : base.get(), path.c_str(), &how, sizeof how)));
  struct stat info {};
  // Every failure answers nullopt rather than raising; callers then stop reusing a cached answer.
  if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0) return std::nullopt;
  return info;
}

// Both sides are canonicalised first. With folder /s/packages and relative "h/../../x", resolved
// is /s/x and inner is "../x", so it answers nullopt. "." gives inner "." and is refused too.
std::optional<fs::path> resolveInside(const fs::path& folder, const std::string& relative) {
  const fs::path given(relative);
  if (relative.empty() || given.is_absolute()) return std::nullopt;
  std::error_code error;
  const fs::path base = canonicalPath(folder, error);
  if (error) return std::nullopt;
  // A missing target falls back to weakly_canonical, so resolved may name nothing yet.
  const fs::path resolved = canonicalPath(base / given, error);
  if (error) return std::nullopt;
  // Both are canonical, so a lexical comparison of their parts is enough.
  const fs::path inner = resolved.lexically_relative(base);
  if (inner.empty() || inner == "." || *inner.begin() == "..") return std::nullopt;
  return resolved;
}

}  // namespace codepush
