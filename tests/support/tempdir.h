// A fresh temporary directory that a test runs in: created and entered on
// construction, left and removed with everything in it on destruction.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace testsupport {

class TempDir {
 public:
  TempDir() {
    old_ = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "quill-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    std::filesystem::current_path(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path old_;
  std::filesystem::path path_;
};

inline std::string readFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + name);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + name);
}

// A record as the files hold it: the 16-bit little-endian length, then the text.
inline std::string record(const std::string& text) {
  std::string r;
  r += static_cast<char>(text.size() & 0xFF);
  r += static_cast<char>(text.size() >> 8);
  return r + text;
}

// The text of record n (from 1) of an image of 128-byte records.
inline std::string slotText(const std::string& image, int n) {
  const size_t at = static_cast<size_t>(n - 1) * 128;
  const size_t length =
      static_cast<unsigned char>(image.at(at)) | static_cast<unsigned char>(image.at(at + 1)) << 8;
  return image.substr(at + 2, length);
}

// Puts bytes at offset of image, growing it with zero bytes.
inline void place(std::string& image, size_t offset, const std::string& bytes) {
  if (image.size() < offset + bytes.size()) image.resize(offset + bytes.size(), '\0');
  image.replace(offset, bytes.size(), bytes);
}

}  // namespace testsupport
