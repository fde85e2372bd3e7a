// Where a tool's output goes, and how it is published.
//
// A regular file, new or existing, is written under a temporary name in its
// own folder (".NAME.partial-XXXXXX", the name cut short where it would not
// fit) and put in place under its name only once it is complete and on the
// disk: until then an old file of that name stays as it was, and a failure
// or an abort leaves nothing behind. An existing file is replaced only with
// consent (AllowReplace); without it a file that appears under the name in
// the meantime is left as it is. Outputs committed together are put in place
// all or none. Anything else that exists under the name (a character device
// such as /dev/null or NUL, a FIFO or a Windows named pipe, a socket) is
// written straight through as a stream and never renamed over; so is "-",
// standard output, and on POSIX systems a name of one of the tool's own open
// descriptors (/dev/stdout, /dev/fd/N, /proc/self/fd/N), which is that
// descriptor. A descriptor takes bytes as they are, on Windows too. On POSIX
// systems a symbolic link is followed to its target, which the same rules
// apply to, and the link stays a link; in a sticky world-writable folder
// only a link of the user's own or of the folder's owner is followed, as
// the kernel's protected-symlinks rule has it. On Windows the name itself is
// replaced. Names keep the meaning they had when they were resolved,
// relative to the working directory of that moment, however long it is and
// wherever the tool moves afterwards.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The system's own facts about a name, one header each.
#ifdef _WIN32
#include "tools/output/OutputPlaceWindows.h"
#else
#include "tools/output/OutputPlacePosix.h"
#endif

class TOutputFile {
 public:
  TOutputFile() = default;
  ~TOutputFile();  // abandons what was not committed
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;

  // Finds out what Path names, following symbolic links; touches nothing.
  // Fails for a directory, a name in a folder that does not exist, links
  // that go round in a circle, a link not to be followed, and a descriptor
  // of the tool's that is not open for writing.
  bool Resolve(const std::string& Path, std::string& Error);

  const std::string& Path() const { return given_; }  // as given
  bool IsStream() const { return kind_ == TKind::Stream || kind_ == TKind::Descriptor; }
  // "-" or another name of one of the tool's own descriptors; Fd() is it.
  bool IsDescriptor() const { return kind_ == TKind::Descriptor; }
  // A descriptor, or once open a stream, that is the user's terminal.
  bool IsTerminal() const { return terminal_; }
  // An existing regular file would be replaced.
  bool Replaces() const { return kind_ == TKind::ExistingFile; }
  // Consent to replace a file under the name, one there now or one that
  // appears before the commit.
  void AllowReplace() { allowReplace_ = true; }
  // Both name one file: the same file of the same volume, or for a file
  // still to be made, the same folder and name.
  bool SameFileAs(const TOutputFile& Other) const;

  // Makes sure an existing file can be replaced and makes the temporary
  // file, or opens the stream (waiting for a FIFO's reader, unless a stop
  // signal comes first).
  bool Open(std::string& Error);
  // The descriptor written to, in binary mode; a descriptor output's from
  // its resolution.
  int Fd() const { return fd_; }
  // Windows: the temporary file's whole name, for a program that writes
  // the file by name itself; the file stays open meanwhile, and while it
  // is no other process can move or remove it.
  std::string TempPath() const;
  // Whether WriteAt can go back to where the output began: in a file of
  // our own, or a descriptor of a regular file that can be seeked and does
  // not only append.
  bool CanGoBack() const { return canGoBack_; }

  // Writes all of Data at the end, or at Offset bytes from where the output
  // began. False with errno set when a write fails or a stop signal
  // interrupts it.
  bool Write(const void* Data, std::size_t Size);
  bool WriteAt(const void* Data, std::size_t Size, std::int64_t Offset);
  // "cannot write "PATH": REASON", for the errno of a failed write.
  std::string WriteError(int Errno) const;

  // Puts the output in place (CommitOutputs with this one alone).
  bool Commit(std::string& Error);
  // Closes the output and removes the temporary file.
  void Abandon();

 private:
  friend bool CommitOutputs(TOutputFile* const* Outputs, std::size_t Count, std::string& Error);
  enum class TKind { None, NewFile, ExistingFile, Stream, Descriptor };
  // How a temporary file stands in the commit: not yet in place; in place
  // with the old file under its temporary name (Swapped) or, on Windows,
  // under a second one; in place where there was none (Placed); or in place
  // for good, the old file gone (Replaced, where the system cannot swap).
  enum class TPlaced { No, Swapped, Placed, Replaced };
  // A descriptor of the tool's own, to be written through as it stands.
  bool TakeDescriptor(int Fd, std::string& Error);
  // POSIX: whether the link at Link, which the user Owner made, may be
  // followed.
  bool MayFollow(const std::string& Link, unsigned Owner, std::string& Error);
  bool OpenStream(std::string& Error);
  // Whether an existing file may be replaced: one we may not write is not,
  // nor one whose name the system would refuse to rename over.
  bool MayReplace(std::string& Error);
  bool MakeTemp(std::string& Error);
  // One write of up to Size bytes, at Offset or, if it is negative, at the
  // end: how many were written, or -1 with errno set.
  std::int64_t WriteSome(const void* Data, std::size_t Size, std::int64_t Offset);
  std::string Fail(int Errno) const { return WriteError(Errno); }
  bool IsTemp() const { return !temp_.empty(); }
  // Each system's part of the commit, for a temporary file: its bytes made
  // durable and the file closed (0, or the errno why not); put under its
  // name (0, EEXIST where a file appeared there without consent, or the
  // errno why not); put back as it was before; the old file let go and the
  // folder's change made durable.
  int Seal();
  int PutInPlace();
  void TakeBack();
  void Settle();
  // What a failed PutInPlace comes to, in one line.
  std::string PlaceError(int Why) const;
  // 0, or the errno of a close that failed (a late write error).
  int CloseFd();
  void RemoveTemp();
  void ReleasePlace();

  std::string given_;
  std::string final_;  // the last name in the chain of links
  std::string name_;   // its last component
  TKind kind_ = TKind::None;
  TOutputPlace place_;
  int fd_ = -1;
  bool terminal_ = false;
  bool canGoBack_ = false;
  bool allowReplace_ = false;
  std::int64_t start_ = 0;  // where a descriptor output began
  TPlaced placed_ = TPlaced::No;
  std::string temp_;  // the temporary file's name in its folder
};

// Puts every output in place, or none: once complete, each file's bytes are
// made durable, then each is renamed over its name (swapped with an old
// file where the system can, so that it can be put back) and the folder's
// change made durable; streams are closed. If one cannot be put in place,
// those already in place are taken back and no name has changed. When the
// cause is a file that appeared under a name without consent (errno is then
// EEXIST), what was written stays under the temporary names, which Error
// tells; otherwise the temporary files are removed. Null entries are
// skipped.
bool CommitOutputs(TOutputFile* const* Outputs, std::size_t Count, std::string& Error);

// Writes Size bytes as the whole of the file at Path, published by the rules
// above, replacing what is there.
bool WriteWholeOutput(const std::string& Path, const void* Data, std::size_t Size,
                      std::string& Error);

// A random name part for a temporary file; Attempt makes each try differ.
std::string TempSuffix(int Attempt);
// What the temporary file of Name is called in its folder, at most MaxBytes
// long: Name is cut short, never within a UTF-8 sequence, where it would
// not fit.
std::string TempFileName(const std::string& Name, std::size_t MaxBytes, int Attempt);
