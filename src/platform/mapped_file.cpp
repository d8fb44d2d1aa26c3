// The shared mapping of a file's bytes (see mapped_file.h).
#include "platform/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

namespace plat {

namespace {

// Room reserved past the end: growth by appended records seldom needs a new
// mapping. A file mapped for reading grows only when another writer appends,
// so it takes little room: mapping and unmapping 64 MB costs about half as
// much again as a small range, on every open and close of a sheet.
size_t ReservationFor(size_t size, bool writable) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  size_t want = writable ? size + size / 2 + (64u << 20) : size + (256u << 10);
  return (want + page - 1) / page * page;
}

// Mappings for reading let go and kept for the file's next Map, the most
// recent last. Each keeps a descriptor of its own, for the check that its
// file still has a name.
struct KEPT {
  char* base;
  size_t reserved;
  int fd;
  unsigned long long device, inode;
};
constexpr size_t kKeptMappings = 4;
constexpr size_t kKeptBytes = 64u << 20;

std::mutex& KeptLock() {
  static std::mutex lock;
  return lock;
}

std::vector<KEPT>& Kept() {
  static std::vector<KEPT> kept;
  return kept;
}

void Drop(const KEPT& kept) {
  munmap(kept.base, kept.reserved);
  close(kept.fd);
}

}  // namespace

bool MappedFile::TakeKept() {
  KEPT found{};
  {
    std::lock_guard<std::mutex> hold(KeptLock());
    auto& kept = Kept();
    for (size_t i = kept.size(); i-- > 0;)
      if (kept[i].device == device_ && kept[i].inode == inode_) {
        found = kept[i];
        kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
  }
  if (!found.base) return false;
  close(found.fd);
  base_ = found.base;
  reserved_ = found.reserved;
  return true;
}

void MappedFile::UnmapKeeping() {
  if (!base_ || writable_ || fd_ < 0) {
    Unmap();
    return;
  }
  KEPT entry{base_, reserved_, fd_, device_, inode_};
  std::vector<KEPT> dropped;
  {
    std::lock_guard<std::mutex> hold(KeptLock());
    auto& kept = Kept();
    // One kept mapping of a file is enough; none of a file deleted since
    // (it would hold the file's space); then the oldest go first.
    for (size_t i = 0; i < kept.size();) {
      struct stat st;
      const bool gone = fstat(kept[i].fd, &st) != 0 || st.st_nlink == 0;
      if (gone || (kept[i].device == entry.device && kept[i].inode == entry.inode)) {
        dropped.push_back(kept[i]);
        kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        i++;
      }
    }
    kept.push_back(entry);
    size_t bytes = 0;
    for (const KEPT& k : kept) bytes += k.reserved;
    while (kept.size() > kKeptMappings || (bytes > kKeptBytes && kept.size() > 1)) {
      bytes -= kept.front().reserved;
      dropped.push_back(kept.front());
      kept.erase(kept.begin());
    }
    if (bytes > kKeptBytes) {
      dropped.push_back(kept.front());
      kept.clear();
    }
  }
  // Let go outside the lock: unmapping waits on the other threads.
  for (const KEPT& k : dropped) Drop(k);
  base_ = nullptr;
  fd_ = -1;
  Unmap();
}

int MappedFile::DropKept() {
  std::vector<KEPT> dropped;
  {
    std::lock_guard<std::mutex> hold(KeptLock());
    dropped.swap(Kept());
  }
  for (const KEPT& k : dropped) Drop(k);
  return static_cast<int>(dropped.size());
}

bool MappedFile::Map(int fd, bool writable) {
  Unmap();
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  fd_ = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (fd_ < 0) return false;
  writable_ = writable;
  size_ = static_cast<size_t>(st.st_size);
  device_ = static_cast<unsigned long long>(st.st_dev);
  inode_ = static_cast<unsigned long long>(st.st_ino);
  // The size is the file's now, whatever it was when the kept one was let
  // go: its bytes past the end are never touched.
  if (!writable) TakeKept();
  if (!Reserve(size_)) {
    Unmap();
    return false;
  }
  return true;
}

bool MappedFile::Reserve(size_t size) {
  if (base_ && size <= reserved_) return true;
  const size_t want = ReservationFor(size, writable_);
  const int protection = writable_ ? PROT_READ | PROT_WRITE : PROT_READ;
  void* p = base_ ? mremap(base_, reserved_, want, MREMAP_MAYMOVE)
                  : mmap(nullptr, want, protection, MAP_SHARED, fd_, 0);
  if (p == MAP_FAILED) return false;
  base_ = static_cast<char*>(p);
  reserved_ = want;
  return true;
}

void MappedFile::Unmap() {
  if (base_) munmap(base_, reserved_);
  if (fd_ >= 0) close(fd_);
  base_ = nullptr;
  reserved_ = size_ = 0;
  device_ = inode_ = 0;
  fd_ = -1;
  writable_ = false;
}

MappedRegion MappedFile::Release() {
  MappedRegion region{base_, base_ ? reserved_ : 0};
  base_ = nullptr;
  Unmap();
  return region;
}

void MappedFile::UnmapRegion(const MappedRegion& region) {
  if (region.base) munmap(region.base, region.length);
}

bool MappedFile::Refresh() {
  if (!base_) return false;
  struct stat st;
  if (fstat(fd_, &st) != 0) return false;
  // Only growth is taken: the bytes below the known size stay readable.
  if (static_cast<size_t>(st.st_size) > size_) {
    if (!Reserve(static_cast<size_t>(st.st_size))) return false;
    size_ = static_cast<size_t>(st.st_size);
  }
  return true;
}

size_t MappedFile::Read(size_t offset, void* out, size_t n) {
  if (!base_) return 0;
  if (offset > size_ || n > size_ - offset) Refresh();
  if (offset >= size_) return 0;
  const size_t got = std::min(n, size_ - offset);
  std::memcpy(out, base_ + offset, got);
  return got;
}

bool MappedFile::WriteGrowing(size_t offset, const void* bytes, size_t n) {
  if (!base_ || !writable_) return false;
  if (offset <= size_ && n <= size_ - offset) {
    std::memcpy(base_ + offset, bytes, n);
    return true;
  }
  const char* p = static_cast<const char*>(bytes);
  size_t done = 0;
  while (done < n) {
    ssize_t put = pwrite(fd_, p + done, n - done, static_cast<off_t>(offset + done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    done += static_cast<size_t>(put);
  }
  // What reached the file is inside it now, whether or not all of it did.
  if (done && offset + done > size_) {
    if (!Reserve(offset + done)) {
      Unmap();
      return false;
    }
    size_ = offset + done;
  }
  return done == n;
}

bool MappedFile::StartWriteback() {
  if (!base_ || !writable_) return false;
  return sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE) == 0;
}

bool MappedFile::Sync() {
  if (!base_) return false;
  return fdatasync(fd_) == 0;
}

}  // namespace plat
