// The in-use lock of a project: its control file "<job>.CONTROL" held open
// with an open-file-description lock, shared (read lock) or exclusive
// (write lock). Other copies of the program, in this process or another,
// see the hold: a shared hold coexists with shared holds, an exclusive one
// with none. The lock belongs to the open file description, so opening and
// closing the control file elsewhere in this process (the backup, the
// release read) never drops it, as a plain record lock would.
#pragma once

#include <string>

class CONTROLLOCK {
 public:
  enum MODE { kNone = 0, kExclusive = 1, kShared2 = 2, kShared = 3 };
  CONTROLLOCK() = default;
  ~CONTROLLOCK() { Release(); }
  CONTROLLOCK(const CONTROLLOCK&) = delete;
  CONTROLLOCK& operator=(const CONTROLLOCK&) = delete;

  // Takes the hold of mode 1 to 3 on path without waiting; 1 held, 0 when
  // the file cannot be opened or another hold prevents this one (nothing
  // is held then). Mode 0 only releases.
  int Take(const std::string& path, int mode);
  void Release();
  // Moves other's hold into this one (whatever this held is released
  // first); other holds nothing afterwards. The file stays held throughout,
  // so no other holder can slip in between.
  void TakeOver(CONTROLLOCK& other);
  int Held() const { return Fd >= 0; }
  // errno of the last Take whose open of the file failed; 0 after a Take
  // that opened it (held, or refused by another hold).
  int OpenError() const { return LastOpenError; }
  int Mode() const { return HeldMode; }

 private:
  int Fd = -1;
  int HeldMode = 0;
  int LastOpenError = 0;
};
