// Where a tool's output goes, and how it is published.
//
// A regular file, new or existing, is written under a temporary name in its
// own folder (".NAME.partial-XXXXXX") and renamed over its name only once it
// is complete: until then an old file of that name stays as it was, and a
// failure or an abort leaves nothing behind. Anything else that exists under
// the name (a character device such as /dev/null or NUL, a FIFO or a
// Windows named pipe, a socket) and "-", standard output, is written
// straight through as a stream and never renamed over; standard output
// takes bytes as they are, on Windows too. On POSIX systems a symbolic link
// is followed to its target, which the same rules apply to, and the link
// stays a link; on Windows the name itself is replaced. Names keep the
// meaning they had when they were resolved, relative to the working
// directory of that moment, however long it is and wherever the tool moves
// afterwards.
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
  // Fails for a directory, a name in a folder that does not exist, and
  // links that go round in a circle.
  bool Resolve(const std::string& Path, std::string& Error);

  const std::string& Path() const { return given_; }  // as given
  bool IsStream() const { return kind_ == TKind::Stream || kind_ == TKind::StandardOutput; }
  bool IsStandardOutput() const { return kind_ == TKind::StandardOutput; }
  // An existing regular file would be replaced.
  bool Replaces() const { return kind_ == TKind::ExistingFile; }
  // Both name one file: the same file of the same volume, or for a file
  // still to be made, the same folder and name.
  bool SameFileAs(const TOutputFile& Other) const;

  // Makes the temporary file, or opens the stream (waiting for a FIFO's
  // reader, unless a stop signal comes first).
  bool Open(std::string& Error);
  // The descriptor written to, in binary mode.
  int Fd() const { return fd_; }
  // For a program that writes the file by name itself. POSIX: the folder to
  // work in and the temporary file's name there. Windows: the temporary
  // file's whole name. The descriptor is closed.
  int DirFd() const;
  const std::string& TempName() const { return temp_; }
  std::string TempPath() const;
  // 0, or the errno of a close that failed (a late write error).
  int CloseFd();

  // Writes all of Data at the end, or at Offset. False with errno set when
  // a write fails or a stop signal interrupts it.
  bool Write(const void* Data, std::size_t Size);
  bool WriteAt(const void* Data, std::size_t Size, std::int64_t Offset);
  // "cannot write "PATH": REASON", for the errno of a failed write.
  std::string WriteError(int Errno) const;

  // Puts the output in place: closes it and renames the temporary file over
  // the name, replacing a file that is there. A stream is closed, standard
  // output flushed to its end.
  bool Commit(std::string& Error);
  // Closes the output and removes the temporary file.
  void Abandon();

 private:
  enum class TKind { None, NewFile, ExistingFile, Stream, StandardOutput };
  bool OpenStream(std::string& Error);
  // Whether an existing file may be replaced: one we may not write is not.
  bool MayReplace(std::string& Error);
  bool MakeTemp(std::string& Error);
  // One write of up to Size bytes, at Offset or, if it is negative, at the
  // end: how many were written, or -1 with errno set.
  std::int64_t WriteSome(const void* Data, std::size_t Size, std::int64_t Offset);
  std::string Fail(int Errno) const { return WriteError(Errno); }
  // Each system's part of publishing: the temporary file renamed over the
  // name (0, or the errno why not) or removed, and the folder let go.
  int MoveTempIntoPlace();
  void RemoveTemp();
  void ReleasePlace();

  std::string given_;
  std::string final_;  // the last name in the chain of links
  std::string name_;   // its last component
  TKind kind_ = TKind::None;
  TOutputPlace place_;
  int fd_ = -1;
  std::string temp_;
};

// Writes Size bytes as the whole of the file at Path, published by the rules
// above, replacing what is there.
bool WriteWholeOutput(const std::string& Path, const void* Data, std::size_t Size,
                      std::string& Error);

// A random name part for a temporary file; Attempt makes each try differ.
std::string TempSuffix(int Attempt);
