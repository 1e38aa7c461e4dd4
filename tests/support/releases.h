// Real signed releases for the self-updater's tests: Ed25519 key pairs made
// here, gzip-compressed tar archives written with libarchive (regular files,
// links, devices, any name), and release trees in the download server's layout.
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <sodium.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace budgora::releasetest {

namespace fs = std::filesystem;

inline std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void writeFile(const fs::path& p, std::string_view data) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

inline std::string base64(const unsigned char* d, size_t n) {
  std::string out(sodium_base64_encoded_len(n, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), d, n, sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();
  return out;
}

inline std::string sha256hex(std::string_view data) {
  unsigned char d[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(d, reinterpret_cast<const unsigned char*>(data.data()), data.size());
  char hex[2 * sizeof d + 1];
  sodium_bin2hex(hex, sizeof hex, d, sizeof d);
  return hex;
}

struct KeyPair {
  unsigned char pk[crypto_sign_PUBLICKEYBYTES];
  unsigned char sk[crypto_sign_SECRETKEYBYTES];

  KeyPair() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium");
    crypto_sign_keypair(pk, sk);
  }
  std::string pub() const { return base64(pk, sizeof pk); }
  // Base64 of the detached signature of exactly these bytes.
  std::string sign(std::string_view msg) const {
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(msg.data()),
                         msg.size(), sk);
    return base64(sig, sizeof sig);
  }
};

struct Entry {
  enum Kind { File, Dir, Symlink, Hardlink, CharDevice };
  std::string name;
  std::string data;  // a File's bytes
  Kind kind = File;
  std::string link;   // a link's target
  int64_t zeros = 0;  // a File of this many zero bytes instead of `data`

  static Entry file(std::string n, std::string d) { return make(std::move(n), File, std::move(d)); }
  static Entry dir(std::string n) { return make(std::move(n), Dir); }
  static Entry symlink(std::string n, std::string to) {
    return make(std::move(n), Symlink, "", to);
  }
  static Entry hardlink(std::string n, std::string to) {
    return make(std::move(n), Hardlink, "", to);
  }
  static Entry device(std::string n) { return make(std::move(n), CharDevice); }
  static Entry zeroFile(std::string n, int64_t size) {
    Entry e = make(std::move(n), File);
    e.zeros = size;
    return e;
  }

 private:
  static Entry make(std::string n, Kind k, std::string d = "", std::string to = "") {
    Entry e;
    e.name = std::move(n);
    e.kind = k;
    e.data = std::move(d);
    e.link = std::move(to);
    return e;
  }
};

// A gzip-compressed tar (pax) archive with these entries, in order.
inline void writeTarGz(const fs::path& path, const std::vector<Entry>& entries) {
  fs::create_directories(path.parent_path());
  archive* a = archive_write_new();
  archive_write_add_filter_gzip(a);
  archive_write_set_format_pax_restricted(a);
  if (archive_write_open_filename(a, path.c_str()) != ARCHIVE_OK)
    throw std::runtime_error(archive_error_string(a));
  for (const Entry& e : entries) {
    archive_entry* en = archive_entry_new();
    archive_entry_set_pathname(en, e.name.c_str());
    archive_entry_set_perm(en, 0755);
    switch (e.kind) {
      case Entry::File:
        archive_entry_set_filetype(en, AE_IFREG);
        archive_entry_set_size(en, e.zeros ? e.zeros : static_cast<int64_t>(e.data.size()));
        break;
      case Entry::Dir:
        archive_entry_set_filetype(en, AE_IFDIR);
        break;
      case Entry::Symlink:
        archive_entry_set_filetype(en, AE_IFLNK);
        archive_entry_set_symlink(en, e.link.c_str());
        break;
      case Entry::Hardlink:
        archive_entry_set_filetype(en, AE_IFREG);
        archive_entry_set_hardlink(en, e.link.c_str());
        archive_entry_set_size(en, 0);
        break;
      case Entry::CharDevice:
        archive_entry_set_filetype(en, AE_IFCHR);
        archive_entry_set_rdev(en, makedev(1, 3));
        break;
    }
    archive_write_header(a, en);
    if (e.kind == Entry::File && e.zeros) {
      std::string chunk(1 << 20, '\0');
      for (int64_t left = e.zeros; left > 0; left -= static_cast<int64_t>(chunk.size()))
        archive_write_data(a, chunk.data(),
                           static_cast<size_t>(std::min<int64_t>(left, chunk.size())));
    } else if (e.kind == Entry::File) {
      archive_write_data(a, e.data.data(), e.data.size());
    }
    archive_entry_free(en);
  }
  archive_write_close(a);
  archive_write_free(a);
}

inline constexpr std::string_view kArchive = "budgora_linux_amd64.tar.gz";

// One release in `tree`: v<version>/ with the archive, its checksum list
// (plus `extraLines`) and the list's signature by `key`; latest.txt names it.
inline void publish(const fs::path& tree, const std::string& version, const fs::path& archive,
                    const KeyPair& key, const std::string& extraLines = "") {
  const fs::path dir = tree / ("v" + version);
  fs::create_directories(dir);
  std::string bytes = readFile(archive);
  writeFile(dir / std::string(kArchive), bytes);
  std::string list = extraLines + sha256hex(bytes) + "  " + std::string(kArchive) + "\n";
  writeFile(dir / "checksums.txt", list);
  writeFile(dir / "checksums.txt.sig", key.sign(list) + "\n");
  writeFile(tree / "latest.txt", version + "\n");
}

#ifdef BUDGORA_TEST_RELEASES
// The program built with a release version by the test build.
inline fs::path programAt(const std::string& version) {
  return fs::path(BUDGORA_TEST_RELEASES) / version / "budgora";
}
#endif

}  // namespace budgora::releasetest
