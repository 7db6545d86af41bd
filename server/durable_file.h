// Files the server makes for itself (its certificate and key, client.json) written so that a
// power cut leaves either the old file or the whole new one, never an empty or half one.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string_view>

namespace pursuit {

// Writes `contents` to a temporary file beside `file`, created with `mode`, flushes it to disk,
// renames it over `file` and flushes the folder. Throws std::system_error naming the file.
void WriteFileDurably(const std::filesystem::path& file, std::string_view contents, mode_t mode);

}  // namespace pursuit
