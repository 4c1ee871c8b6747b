#pragma once
// File helpers of the updater. Failures raise NSException (NSGenericException
// unless said otherwise) with a reason that names the path.

#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace codepush {

// The whole of a regular file, or nullopt when nothing is there. Raises when
// it is not a regular file, cannot be read or is larger than limit bytes.
// info, when given, receives the file's status as it was opened.
std::optional<std::string> readSmallFile(const std::filesystem::path& file, std::size_t limit,
                                         struct stat* info = nullptr);

// Replaces file with contents whole or not at all: a temporary file in the
// same folder, written and synced, renamed over file, then the folder synced.
void writeFileAtomically(const std::filesystem::path& file, const std::string& contents);

// Flushes a folder's entries (names made, renamed or removed) to disk.
void syncFolder(const std::filesystem::path& folder);

// Makes folder and any missing parents, syncing the parent of each one made
// so that its name survives a power loss.
void createFoldersDurably(const std::filesystem::path& folder);

// A new empty folder inside parent whose name starts with prefix.
std::filesystem::path makeTemporaryFolder(const std::filesystem::path& parent,
                                          const std::string& prefix);

// Copies the contents of from into the existing folder to, every file synced.
// Raises NSInvalidArgumentException naming an entry that is neither a regular
// file nor a folder (symlinks included).
void copyTreeDurably(const std::filesystem::path& from, const std::filesystem::path& to);

// SHA-256 of a file's contents, in lower-case hex.
std::string sha256OfFile(const std::filesystem::path& file);

// relative resolved inside folder: the canonical path when relative is
// relative and, symlinks followed, stays inside folder's canonical path;
// nullopt otherwise. The target need not exist.
std::optional<std::filesystem::path> resolveInside(const std::filesystem::path& folder,
                                                   const std::string& relative);

// The canonical path, symlinks followed; the target need not exist.
std::filesystem::path canonicalPath(const std::filesystem::path& path, std::error_code& error);

// The status of folder/relative when the kernel finds folder at
// canonicalFolder and reaches relative from it through no symlink; nullopt
// otherwise. When folder is canonicalFolder, folder's own components are held
// to the same rule instead, which takes fewer system calls.
std::optional<struct stat> statWithoutSymlinks(const std::filesystem::path& folder,
                                               const std::string& canonicalFolder,
                                               const std::string& relative);

}  // namespace codepush
