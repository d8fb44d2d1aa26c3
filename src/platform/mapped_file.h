// A file's bytes seen through a shared mapping, so that reading and
// rewriting records already in the file makes no system call.
//
// Stores into the mapping are in the kernel's page cache the moment they
// are made: a process that is killed afterwards loses none of them, and
// every other descriptor of the file (in this process or another) reads
// them at once. Bytes past the file's end are written with pwrite, which
// grows the file exactly as far as they reach; the mapping reserves room
// beyond the end so that growth needs no new mapping. Sync makes it all
// durable (fdatasync).
//
// Reads and writes stay inside the size the file is known to have (its size
// when mapped, raised by the writes made here); a file another party cuts
// short while mapped is not supported, as touching bytes past the true end
// of a mapping ends the process.
//
// A mapping for reading let go with UnmapKeeping stays in place, untouched,
// for the next Map of the same file for reading: its pages are then
// present already, where a new mapping would fault each one in and its
// unmapping take each one out again. It is the same shared mapping of the
// same file, so what it shows is what a new one would.
#pragma once

#include <cstddef>
#include <cstring>

namespace plat {

// A mapping let go of by its MappedFile, still to be unmapped.
struct MappedRegion {
  void* base = nullptr;
  size_t length = 0;
};

class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile() { Unmap(); }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // Maps the file open on descriptor fd (which stays the caller's). False
  // when it cannot be mapped; nothing is then held.
  bool Map(int fd, bool writable);
  void Unmap();
  // As Unmap, but a mapping for reading is kept for a later Map of its file
  // (the last few are kept, a few tens of megabytes at most, none of a file
  // that no longer has a name).
  void UnmapKeeping();
  // Lets go of every mapping kept; the number kept before.
  static int DropKept();
  // As Unmap, but the mapping itself is left in place for the caller to
  // drop with UnmapRegion, on any thread: unmapping in a process with more
  // than one thread waits for every thread's processor to forget it. The
  // bytes stored through it are the file's already.
  MappedRegion Release();
  static void UnmapRegion(const MappedRegion& region);
  bool Mapped() const { return base_ != nullptr; }
  bool Writable() const { return writable_; }
  size_t Size() const { return size_; }
  // Takes the size from the file again, after another party grew it.
  bool Refresh();
  // The identity of the file mapped (as its descriptor found it).
  unsigned long long Device() const { return device_; }
  unsigned long long Inode() const { return inode_; }

  // Up to n bytes at offset into out; returns how many the file holds
  // there. Past the known size the size is taken again first (another
  // party may have grown the file).
  size_t Read(size_t offset, void* out, size_t n);
  // The n bytes at offset in place, when the known size holds them all;
  // nullptr otherwise (Read then looks at the size again). Valid until the
  // mapping is dropped.
  const char* View(size_t offset, size_t n) const {
    return base_ && offset <= size_ && n <= size_ - offset ? base_ + offset : nullptr;
  }
  // The bytes in place when the known size holds them (no system call),
  // else through pwrite, which grows the file. False when not all were
  // written (the file then holds those that were, as a write would leave).
  bool Write(size_t offset, const void* bytes, size_t n) {
    // Inline for the usual store inside the mapping: a row is written so.
    if (base_ && writable_ && offset <= size_ && n <= size_ - offset) {
      std::memcpy(base_ + offset, bytes, n);
      return true;
    }
    return WriteGrowing(offset, bytes, n);
  }
  bool Sync();
  // Starts the writing of every changed byte to the disk and returns at
  // once; Sync then waits only for what is still under way.
  bool StartWriteback();

 private:
  // Write past the mapping's end (and every case the inline one leaves).
  bool WriteGrowing(size_t offset, const void* bytes, size_t n);
  bool Reserve(size_t size);
  // Takes a kept mapping of the file identified, if there is one.
  bool TakeKept();

  char* base_ = nullptr;
  size_t reserved_ = 0;
  size_t size_ = 0;
  int fd_ = -1;
  bool writable_ = false;
  unsigned long long device_ = 0;
  unsigned long long inode_ = 0;
};

}  // namespace plat
