// Files for fuzz targets that read from disk: a scratch folder of their own,
// made on first use and removed when the program exits, and writing an input
// into a file there.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace fuzz {

class ScratchDir {
public:
  // <base>/<prefix>-<pid> with the folder `inside` it, base memory-backed
  // when the machine has it: every save syncs, and a disk would make the
  // sync, not the code, the cost of an input.
  explicit ScratchDir(const std::string& prefix, const std::filesystem::path& inside = {}) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path base = fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm")
                                                                                        : fs::temp_directory_path();
    path_ = base / (prefix + "-" + std::to_string(::getpid()));
    fs::create_directories(path_ / inside);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

private:
  std::filesystem::path path_;
};

// Replaces the file's content with the input's bytes.
inline void WriteInput(const std::filesystem::path& file, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

}  // namespace fuzz
